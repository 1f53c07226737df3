#!/usr/bin/python3
"""The reader table: PDFs written by pdf_images (the program's own driver) with a header, a
footer and a caption under every image in one script each, left- and right-aligned, one and
sixteen cells a page, in the clear and encrypted (AES-128, RC4-128), read back by outside
readers. Prints, per reader, the files it failed on (errors) and the texts it gave wrong or
not at all (each file holds every text pages x (2 + cells) times).

    bench/reader-table.py PDF_IMAGES FOLDER [PDFJS_FOLDER]

PDFJS_FOLDER holds node_modules/pdfjs-dist (npm install pdfjs-dist, outside the tree); without
it pdf.js is left out. A text counts as read when it comes back whole (white space aside, a
ligature as its letters, right-to-left text with all its characters on one line in any order)."""
import os
import subprocess
import sys
import unicodedata
from collections import Counter

sys.path.insert(0, '/usr/lib/python3/dist-packages')

SCRIPTS = {
    'Latin': 'Grüße, café office',
    'Greek': 'Καλημέρα κόσμε',
    'Cyrillic': 'Съешь же ещё',
    'CJK': '日本語 你好 한국어',
    'Arabic': 'مرحبا بالعالم',
    'Hebrew': 'שָׁלוֹם עוֹלָם',
    'Devanagari': 'नमस्ते दुनिया',
    'Thai': 'สวัสดีชาวโลก',
    'Symbols': '\U0001F600\U0001F389 \U0001D11E \u2603',
}
ENCRYPTIONS = ['none', 'aes-128', 'rc4-128']
LAYOUTS = [(1, 2), (16, 16)]  # cells a page, images
ALIGNMENTS = ['left', 'right']
IMAGES = ['photo-colour.png', 'text-black-white.png', 'screenshot-palette.png', 'screenshot-gray.png']

PDFJS_SCRIPT = r'''
import { getDocument } from 'PDFJS/node_modules/pdfjs-dist/legacy/build/pdf.mjs';
import { readFileSync } from 'fs';
const doc = await getDocument({ data: new Uint8Array(readFileSync(process.argv[2])), password: '',
                                verbosity: 0 }).promise;
let out = '';
for (let i = 1; i <= doc.numPages; ++i) {
  const content = await (await doc.getPage(i)).getTextContent();
  for (const item of content.items) out += item.str + (item.hasEOL ? '\n' : '');
  out += '\n';
}
process.stdout.write(out);
'''


def normal(text):
    text = unicodedata.normalize('NFKC', text)
    return ''.join(ch for ch in text if not ch.isspace() and unicodedata.category(ch) != 'Cf')


def count_read(output, text):
    want = normal(text)
    if unicodedata.bidirectional(want[0]) not in ('R', 'AL'):
        return normal(output).count(want)
    # Readers put right-to-left text and its marks in orders of their own: a line holds the
    # text as often as it holds all of its characters.
    need = Counter(want)
    return sum(min(Counter(normal(line))[ch] // n for ch, n in need.items()) for line in output.split('\n'))


def run(command):
    try:
        done = subprocess.run(command, capture_output=True, timeout=600)
        return done.returncode, done.stdout.decode('utf-8', 'replace'), done.stderr.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        return -1, '', 'timed out'


def pypdf_text(path):
    from pypdf import PdfReader
    reader = PdfReader(path)
    if reader.is_encrypted:
        reader.decrypt('')
    return '\n'.join(page.extract_text() for page in reader.pages)


def pikepdf_images(path):
    import pikepdf
    from pikepdf import PdfImage
    failed = []
    with pikepdf.open(path, password='') as pdf:
        for raw in pdf.objects:
            if isinstance(raw, pikepdf.Stream) and raw.get('/Subtype') == '/Image':
                try:
                    PdfImage(raw).as_pil_image().load()
                except Exception as error:
                    failed.append('%s: %s' % (type(error).__name__, error))
    return failed


def main():
    pdf_images, folder = sys.argv[1], sys.argv[2]
    pdfjs = sys.argv[3] if len(sys.argv) > 3 else None
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'pdf-writer')
    images = [os.path.join(fixtures, name) for name in IMAGES]
    os.makedirs(folder, exist_ok=True)
    files = []
    for script, text in SCRIPTS.items():
        for cells, count in LAYOUTS:
            for align in ALIGNMENTS:
                for encryption in ENCRYPTIONS:
                    path = os.path.join(folder, '%s-%d-%s-%s.pdf' % (script, cells, align, encryption))
                    command = [pdf_images, '--header', text, '--footer', text + ' [PAGE_NUMBER]', '--caption',
                               text, '--align', align, '--cells', str(cells)]
                    if encryption != 'none':
                        command += ['--encrypt', encryption]
                    command += ['--', path] + [images[i % len(images)] for i in range(count)]
                    status, _, err = run(command)
                    if status != 0:
                        sys.exit('pdf_images failed for %s: %s' % (path, err))
                    pages = (count + cells - 1) // cells
                    files.append((path, script, text, pages * (2 + cells)))
    readers = {
        'qpdf --check': lambda p: run(['qpdf', '--check', p]),
        'pdftotext': lambda p: run(['pdftotext', '-enc', 'UTF-8', p, '-']),
        'mutool': lambda p: run(['mutool', 'draw', '-q', '-N', '-F', 'txt', p]),
        'gs txtwrite': lambda p: run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=txtwrite',
                                      '-sOutputFile=-', p]),
        'pypdf': lambda p: (0, pypdf_text(p), ''),
        'pikepdf': lambda p: (0, '', '\n'.join(pikepdf_images(p))),
    }
    if pdfjs:
        pdfjs_text = os.path.join(folder, 'pdfjs-text.mjs')
        with open(pdfjs_text, 'w') as out:
            out.write(PDFJS_SCRIPT.replace('PDFJS', os.path.abspath(pdfjs)))
        readers['pdf.js'] = lambda p: run(['node', pdfjs_text, p])
    print('%d files, %d texts each script and file' % (len(files), files[0][3]))
    print('%-13s %6s %6s  %s' % ('reader', 'errors', 'wrong', 'wrong texts by script'))
    for name, read in readers.items():
        errors, wrong, by_script, notes = 0, 0, {}, []
        for path, script, text, expected in files:
            try:
                status, out, err = read(path)
            except Exception as error:
                status, out, err = 1, '', '%s: %s' % (type(error).__name__, error)
            bad = status != 0 or (name == 'qpdf --check' and 'WARNING' in out + err) or \
                (name == 'pikepdf' and err) or (name == 'gs txtwrite' and err.strip())
            if bad:
                errors += 1
                notes.append('%s: %s' % (os.path.basename(path), (err or out).strip()[:200]))
            if name in ('qpdf --check', 'pikepdf'):
                continue
            missing = max(0, expected - count_read(out, text))
            if missing:
                wrong += missing
                by_script[script] = by_script.get(script, 0) + missing
                if len(notes) < 3:
                    notes.append('%s: %r' % (os.path.basename(path), out[:300]))
        print('%-13s %6d %6d  %s' % (name, errors, wrong,
                                     ', '.join('%s %d' % item for item in sorted(by_script.items())) or '-'))
        for note in notes[:3]:
            print('    ' + note.replace('\n', ' | '))


if __name__ == '__main__':
    main()
