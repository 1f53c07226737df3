#!/usr/bin/python3
"""Decodes every image of a PDF file with pikepdf, as a program that takes pictures out of
PDF files does, and prints one line per image object in object order: its width, height
and the mode of the decoded picture; a picture pikepdf cannot decode prints its error."""
import sys

sys.path.insert(0, '/usr/lib/python3/dist-packages')
import pikepdf  # noqa: E402
from pikepdf import PdfImage  # noqa: E402

pdf = pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else '')
for raw in pdf.objects:
    if not isinstance(raw, pikepdf.Stream) or raw.get('/Subtype') != '/Image':
        continue
    try:
        picture = PdfImage(raw).as_pil_image()
        print(picture.width, picture.height, picture.mode)
    except Exception as error:  # the line says what failed
        print('error', type(error).__name__, error)
