"""Writes revisions.docx (a deleted word, two deleted paragraph marks that
join three paragraphs, two deleted paragraphs, a deleted
table and a deleted table row beside kept text) and ruby.docx (phonetic
guides over Japanese words) as WordprocessingML by hand."""
import sys
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
DEL = 'w:author="Reviewer" w:date="2024-01-01T00:00:00Z"'


def package(path, body):
    files = {
        '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
        '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
        'word/document.xml': f'<?xml version="1.0" encoding="UTF-8"?><w:document {W}><w:body>{body}<w:sectPr/></w:body></w:document>',
    }
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)


def para(text):
    return f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'


def deleted_para(n, text):
    return (f'<w:p><w:pPr><w:rPr><w:del w:id="{n}" {DEL}/></w:rPr></w:pPr>'
            f'<w:del w:id="{n + 1}" {DEL}><w:r><w:delText>{text}</w:delText></w:r></w:del></w:p>')


def marked_para(n, text):
    """A paragraph whose mark alone is deleted: its text joins the next one."""
    return (f'<w:p><w:pPr><w:rPr><w:del w:id="{n}" {DEL}/></w:rPr></w:pPr>'
            f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def cell(text, deleted=None):
    if deleted is None:
        run = f'<w:r><w:t>{text}</w:t></w:r>'
    else:
        run = f'<w:del w:id="{deleted}" {DEL}><w:r><w:delText>{text}</w:delText></w:r></w:del>'
    return f'<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p>{run}</w:p></w:tc>'


def row(cells, deleted=None):
    pr = f'<w:trPr><w:del w:id="{deleted}" {DEL}/></w:trPr>' if deleted is not None else ''
    return f'<w:tr>{pr}{"".join(cells)}</w:tr>'


def table(rows):
    return ('<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid>' + ''.join(rows) + '</w:tbl>')


revisions = ''.join([
    para('Revisions below.'),
    '<w:p><w:r><w:t xml:space="preserve">The quick fox jumps over the lazy brown dog</w:t></w:r>'
    f'<w:del w:id="1" {DEL}><w:r><w:delText>frog</w:delText></w:r></w:del><w:r><w:t>.</w:t></w:r></w:p>',
    marked_para(50, 'This is a '),
    marked_para(51, 'split '),
    para('paragraph.'),
    deleted_para(10, 'First deleted paragraph.'),
    deleted_para(20, 'Second deleted paragraph.'),
    para('Kept between.'),
    table([row([cell('Gone A', 31), cell('Gone B', 32)], 30), row([cell('Gone C', 34), cell('Gone D', 35)], 33)]),
    para('Table with one row deleted.'),
    table([row([cell('Keep 1'), cell('Keep 2')]), row([cell('Drop 1', 41), cell('Drop 2', 42)], 40),
           row([cell('Keep 3'), cell('Keep 4')])]),
    para('The end.'),
])


def ruby(base, reading):
    return ('<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val="distributeSpace"/><w:hps w:val="10"/>'
            '<w:hpsRaise w:val="18"/><w:hpsBaseText w:val="21"/><w:lid w:val="ja-JP"/></w:rubyPr>'
            f'<w:rt><w:r><w:t>{reading}</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>{base}</w:t></w:r></w:rubyBase>'
            '</w:ruby></w:r>')


ruby_body = (
    '<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r>' + ruby('東京', 'とうきょう') +
    '<w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>'
    '<w:p>' + ruby('漢字', 'かんじ') + '<w:r><w:t>を読む。</w:t></w:r></w:p>' + para('Plain line.'))

package(sys.argv[1] + '/revisions.docx', revisions)
package(sys.argv[1] + '/ruby.docx', ruby_body)
