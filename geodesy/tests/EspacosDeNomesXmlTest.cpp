// The namespace declarations in force on an element of a workbook's XML,
// counted through its ancestors: declarations on the root and on the
// elements below it add up, and an element's own go out of force where it
// ends.
#include "merrowin/Excecoes.h"
#include "merrowin/Planilha.h"
#include "ZipTeste.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// `n` declarations of prefixes "<prefixo>0", "<prefixo>1", ...
QByteArray Declaracoes(const char* prefixo, int n)
{
    QByteArray a;
    for (int i = 0; i < n; ++i)
        a += " xmlns:" + QByteArray(prefixo) + QByteArray::number(i) + "=\"urn:" + prefixo +
             QByteArray::number(i) + '"';
    return a;
}

// A content.xml of one cell, "x" in A1, whose root declares its 3
// namespaces and `raiz` more; `antes` goes before office:body, and
// office:body and office:spreadsheet declare `corpo` and `planilha`.
QByteArray Conteudo(int raiz, int corpo, int planilha, const QByteArray& antes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"" +
           Declaracoes("r", raiz) + ">" + antes + "<office:body" + Declaracoes("c", corpo) + "><office:spreadsheet" +
           Declaracoes("p", planilha) +
           "><table:table table:name=\"D\"><table:table-row><table:table-cell office:value-type=\"string\">"
           "<text:p>x</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
           "</office:document-content>";
}

}  // namespace

// 128 declarations in force is the limit: 100 on the root and 28 on a child
// read, 29 on the child are refused, and so are 50, 50 and 29 down three
// levels; 28 on an element that has ended are out of force for the next.
TEST(EspacosDeNomesXml, DeclarationsInForceAreCountedThroughTheAncestors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("espacos.ods"));
    const QByteArray irma = "<office:automatic-styles" + Declaracoes("s", 28) + "></office:automatic-styles>";
    const struct {
        const char* nome;
        QByteArray conteudo;
        bool lida;
    } casos[] = {
        {"100 on the root, 28 on a child", Conteudo(97, 28, 0), true},
        {"100 on the root, 29 on a child", Conteudo(97, 29, 0), false},
        {"50, 50 and 28 down three levels", Conteudo(47, 50, 28), true},
        {"50, 50 and 29 down three levels", Conteudo(47, 50, 29), false},
        {"100 on the root, 28 on an element ended, 28 on the next", Conteudo(97, 28, 0, irma), true},
        {"100 on the root, 28 on an element ended, 29 on the next", Conteudo(97, 29, 0, irma), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            TZipTeste zip(arquivo);
            zip.Armazenada("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
            zip.Entrada("content.xml", c.conteudo);
            ASSERT_TRUE(zip.Fechar());
        }
        try {
            const TPlanilha p(arquivo);
            EXPECT_TRUE(c.lida) << "read";
            EXPECT_EQ(p.Linhas(), 1);
            EXPECT_EQ(p.Celula(1, 1).Texto, QStringLiteral("x"));
        } catch (const EInOutError& e) {
            EXPECT_FALSE(c.lida) << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(
                QStringLiteral("a parte \"content.xml\" declara mais de 128 espaços de nomes XML")))
                << e.Mensagem().toStdString();
        }
    }
}
