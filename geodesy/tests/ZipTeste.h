#pragma once
// A zip package written entry by entry for the spreadsheet tests: deflated
// entries whose bytes may come from a generator (so a large sheet never sits
// in memory), the compressed stream of an entry padded with empty blocks up
// to a size (to give an exact compression ratio), stored entries, entries
// whose sizes follow their data (a data descriptor), a directory entry whose
// comment may declare another length than it has, local headers with an
// extra field the directory lacks, and an end of directory that may be
// written in the zip64 form.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <vector>
#include <zlib.h>

class TZipTeste {
public:
    explicit TZipTeste(const QString& arquivo) : m_arquivo(arquivo) { m_ok = m_arquivo.open(QIODevice::WriteOnly); }

    bool Ok() const { return m_ok; }

    // Whether the entries written from now on have their sizes and checksum
    // in a data descriptor after their data (the local header holding
    // zeros).
    void DescritorDeDados(bool sim) { m_descritor = sim; }

    // The extra field the local headers of the entries written from now on
    // carry (their directory records carry none), as common zip tools write
    // a timestamp there.
    void ExtraLocal(const QByteArray& extra) { m_extraLocal = extra; }

    // Whether the compressed stream of the entries written from now on is
    // padded so that they inflate at most `razao` times (0: not padded), to
    // stay inside the zip check's compression ratio.
    void RazaoMaxima(quint64 razao) { m_razao = razao; }

    // `gerar` appends the next bytes to its argument and returns false at the
    // end. The compressed stream is padded to at least `comprimidoMinimo`.
    void Entrada(const QByteArray& nome, const std::function<bool(QByteArray&)>& gerar, qint64 comprimidoMinimo = 0)
    {
        TEntrada e{nome, quint64(m_arquivo.pos()), 0, 0, 0, {}, 0, 8, Bandeiras(), m_extraLocal};
        m_arquivo.write(CabecalhoLocal(e));
        z_stream z{};
        m_ok = m_ok && deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        uLong crc = crc32(0, nullptr, 0);
        std::vector<char> saida(1 << 16);
        auto empurrar = [&](int modo) {
            do {
                z.next_out = reinterpret_cast<Bytef*>(saida.data());
                z.avail_out = uInt(saida.size());
                deflate(&z, modo);
                const qint64 n = qint64(saida.size()) - z.avail_out;
                m_ok = m_ok && m_arquivo.write(saida.data(), n) == n;
            } while (z.avail_out == 0);
        };
        QByteArray bloco;
        for (bool mais = true; mais && m_ok;) {
            bloco.clear();
            mais = gerar(bloco);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(bloco.constData()), uInt(bloco.size()));
            z.next_in = reinterpret_cast<Bytef*>(bloco.data());
            z.avail_in = uInt(bloco.size());
            empurrar(Z_NO_FLUSH);
        }
        // After a sync flush the stream stands at a byte boundary: empty
        // stored blocks (five bytes each) may follow before the final block.
        empurrar(Z_SYNC_FLUSH);
        if (m_razao)
            comprimidoMinimo = std::max(comprimidoMinimo, qint64(z.total_in / m_razao) + 16);
        qint64 enchimento = 0;
        static const char vazio[] = {0, 0, 0, char(0xFF), char(0xFF)};
        while (qint64(z.total_out) + enchimento + 5 + 2 <= comprimidoMinimo && m_ok) {
            m_ok = m_arquivo.write(vazio, 5) == 5;
            enchimento += 5;
        }
        empurrar(Z_FINISH);
        e.crc = quint32(crc);
        e.comprimido = z.total_out + quint64(enchimento);
        e.descomprimido = z.total_in;
        deflateEnd(&z);
        Concluir(e);
    }

    // An entry stored as it is, not deflated.
    void Armazenada(const QByteArray& nome, const QByteArray& dados)
    {
        TEntrada e{nome, quint64(m_arquivo.pos()), 0, 0, 0, {}, 0, 0, Bandeiras(), m_extraLocal};
        m_arquivo.write(CabecalhoLocal(e));
        m_ok = m_ok && m_arquivo.write(dados) == dados.size();
        e.crc = quint32(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(dados.constData()), uInt(dados.size())));
        e.comprimido = e.descomprimido = quint64(dados.size());
        Concluir(e);
    }

    void Entrada(const QByteArray& nome, const QByteArray& dados, qint64 comprimidoMinimo = 0)
    {
        bool dado = false;
        Entrada(
            nome,
            [&](QByteArray& b) {
                if (!dado)
                    b = dados;
                dado = true;
                return false;
            },
            comprimidoMinimo);
    }

    // The last entry's directory record carries `comentario` and declares
    // `declarado` bytes of it (more reach into what follows the record).
    void Comentario(const QByteArray& comentario, quint16 declarado)
    {
        m_entradas.back().comentario = comentario;
        m_entradas.back().comentarioDeclarado = declarado;
    }

    // The sizes of the last entry written.
    quint64 Comprimido() const { return m_entradas.back().comprimido; }
    quint64 Descomprimido() const { return m_entradas.back().descomprimido; }

    // The fields of the classic end record that hold the zip64 escape value
    // (0xFFFF, 0xFFFFFFFF) when the end is written in the zip64 form.
    enum TEscape : unsigned { EscapeContagens = 1, EscapeTamanho = 2, EscapeInicio = 4 };

    // Writes the directory and the end record; with `fimZip64` also the zip64
    // end record and its locator, the classic record then holding the escape
    // values in the fields `escapes` names (a reader finds their values in
    // the zip64 record).
    bool Fechar(bool fimZip64 = false, unsigned escapes = EscapeContagens)
    {
        const quint64 inicio = quint64(m_arquivo.pos());
        QByteArray d;
        for (const TEntrada& e : m_entradas) {
            d += U32(0x02014b50) + U16(20) + U16(20) + U16(e.bandeiras) + U16(e.metodo) + U16(0) + U16(0x21) +
                 U32(e.crc) + U32(quint32(e.comprimido)) + U32(quint32(e.descomprimido)) +
                 U16(quint16(e.nome.size())) + U16(0) + U16(e.comentarioDeclarado) + U16(0) + U16(0) + U32(0) +
                 U32(quint32(e.local)) + e.nome + e.comentario;
        }
        m_arquivo.write(d);
        const quint64 n = m_entradas.size();
        if (fimZip64) {
            const quint64 registro = quint64(m_arquivo.pos());
            m_arquivo.write(U32(0x06064b50) + U64(44) + U16(45) + U16(45) + U32(0) + U32(0) + U64(n) + U64(n) +
                            U64(quint64(d.size())) + U64(inicio));
            m_arquivo.write(U32(0x07064b50) + U32(0) + U64(registro) + U32(1));
        } else {
            escapes = 0;
        }
        const quint16 contagem = escapes & EscapeContagens ? 0xFFFF : quint16(n);
        m_arquivo.write(U32(0x06054b50) + U16(0) + U16(0) + U16(contagem) + U16(contagem) +
                        U32(escapes & EscapeTamanho ? 0xFFFFFFFFu : quint32(d.size())) +
                        U32(escapes & EscapeInicio ? 0xFFFFFFFFu : quint32(inicio)) + U16(0));
        m_arquivo.close();
        return m_ok;
    }

    // The parts of a workbook around its one sheet, "xl/worksheets/sheet1.xml".
    void PartesXlsx()
    {
        Entrada("[Content_Types].xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
        Entrada("_rels/.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>");
        Entrada("xl/workbook.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"Dados\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        Entrada("xl/_rels/workbook.xml.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    }

private:
    struct TEntrada {
        QByteArray nome;
        quint64 local;
        quint32 crc;
        quint64 comprimido, descomprimido;
        QByteArray comentario;
        quint16 comentarioDeclarado;
        quint16 metodo, bandeiras;
        QByteArray extraLocal;
    };

    quint16 Bandeiras() const { return m_descritor ? 0x08 : 0; }

    // The entry's sizes and checksum: in the data descriptor after its data,
    // or in its local header, written again.
    void Concluir(const TEntrada& e)
    {
        if (e.bandeiras & 0x08) {
            m_ok = m_ok && m_arquivo.write(U32(0x08074b50) + U32(e.crc) + U32(quint32(e.comprimido)) +
                                           U32(quint32(e.descomprimido))) == 16;
        } else {
            const qint64 fim = m_arquivo.pos();
            m_ok = m_ok && m_arquivo.seek(qint64(e.local)) &&
                   m_arquivo.write(CabecalhoLocal(e)) == 30 + e.nome.size() + e.extraLocal.size() &&
                   m_arquivo.seek(fim);
        }
        m_entradas.push_back(e);
    }

    static QByteArray U16(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
    static QByteArray U32(quint32 v) { return U16(quint16(v)) + U16(quint16(v >> 16)); }
    static QByteArray U64(quint64 v) { return U32(quint32(v)) + U32(quint32(v >> 32)); }

    static QByteArray CabecalhoLocal(const TEntrada& e)
    {
        return U32(0x04034b50) + U16(20) + U16(e.bandeiras) + U16(e.metodo) + U16(0) + U16(0x21) + U32(e.crc) +
               U32(quint32(e.comprimido)) + U32(quint32(e.descomprimido)) + U16(quint16(e.nome.size())) +
               U16(quint16(e.extraLocal.size())) + e.nome + e.extraLocal;
    }

    QFile m_arquivo;
    bool m_ok = false;
    bool m_descritor = false;
    QByteArray m_extraLocal;
    quint64 m_razao = 0;
    std::vector<TEntrada> m_entradas;
};

// The XML of a sheet around its rows.
inline QByteArray FolhaXlsx(const QByteArray& linhas, const QByteArray& antes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + antes +
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + linhas +
           "</sheetData></worksheet>";
}

// Writes the part `nome` of a package a block at a time: `inicio`, the rows
// `linha(i)` gives (i from 0), and `fim`.
inline void ParteEmLinhas(TZipTeste& zip, const QByteArray& nome, const QByteArray& inicio, int linhas,
                          const std::function<QByteArray(int)>& linha, const QByteArray& fim)
{
    int i = -1;
    zip.Entrada(nome, [&](QByteArray& b) {
        if (i < 0) {
            b += inicio;
            i = 0;
        }
        for (; i < linhas && b.size() < (1 << 16); ++i)
            b += linha(i);
        if (i < linhas)
            return true;
        b += fim;
        return false;
    });
}
