/*
 * Turns pictures into image XObjects of the document and keeps the ones it names. A picture goes
 * through MakeImageXObject, gets a name from the page resource and then joins m_images; the
 * watermark takes the same path, starting from the picture held by the options.
 */
#include "pdf/writer/PdfExport.h"

#include "pdf/writer/PdfImageXObject.h"

namespace PDFExport
{
CPdfImageExp* CPdfExportBase::AddImage(CxImage* picture, CPdfObject* existing)
{
    m_failure.clear();
    try
    {
        if (existing)
            if (CPdfStreamObj* stream = PdfItemAsStream(existing->GetItem()))
                stream->Reset();
        std::unique_ptr<CPdfImageExp> image(
            MakeImageXObject(m_resource.get(), picture, &m_options, existing));
        if (!image || !image->GetObject())
            return nullptr;
        if (existing)
            return image.release();
        const std::string name = m_resource->AddXObject(m_table->MakeReference(*image->GetObject()));
        if (name.empty() || !image->SetName(name))
            return nullptr;
        m_images.push_back(std::move(image));
        // Growing the vector moves only the owning pointers, so handles given out earlier stay
        // valid.
        return m_images.back().get();
    }
    catch (const std::exception& failure)
    {
        m_failure = failure.what();
        return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

void CPdfExportBase::PrepareWatermark()
{
    if (CxImage* picture = m_options.GetWatermarkImage())
        m_watermark = AddImage(picture, nullptr);
}
} // namespace PDFExport
