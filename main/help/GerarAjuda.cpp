// Build tool: turns the user guide (Markdown, UTF-8) into the PDF that the
// "Tópicos" command opens. Usage: torvelin_ajuda <guia.md> <saida.pdf>
// The PDF is written to a temporary file and renamed, so a failed run never
// leaves half a document behind.
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s guia.md saida.pdf\n", argv[0]);
        return 2;
    }
    const QString origem = QString::fromLocal8Bit(argv[1]);
    const QString destino = QString::fromLocal8Bit(argv[2]);
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "não foi possível ler %s\n", argv[1]);
        return 1;
    }
    QTextDocument documento;
    QFont fonte(QStringLiteral("DejaVu Sans"));
    fonte.setPointSizeF(10.5);
    documento.setDefaultFont(fonte);
    documento.setDefaultStyleSheet(QStringLiteral("h1 { color: #1f4e79; } h2 { color: #1f4e79; } "
                                                  "code, pre { font-family: 'DejaVu Sans Mono'; }"));
    documento.setMarkdown(QString::fromUtf8(f.readAll()));
    documento.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Quelvo — Guia do usuário"));

    QDir().mkpath(QFileInfo(destino).absolutePath());
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "não foi possível criar %s\n", argv[2]);
        return 1;
    }
    {
        QPdfWriter pdf(&saida);
        pdf.setTitle(QStringLiteral("Quelvo — Guia do usuário"));
        pdf.setCreator(QStringLiteral("Torvelin"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
        pdf.setResolution(300);
        documento.print(&pdf);
    }
    if (!saida.commit()) {
        std::fprintf(stderr, "não foi possível gravar %s\n", argv[2]);
        return 1;
    }
    return 0;
}
