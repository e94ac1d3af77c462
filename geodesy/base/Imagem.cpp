/*
 * Reads an image through the descriptor TArquivoAberto holds for the path, leaving that descriptor
 * open. It returns the image, the format the reader detected and, on failure, the device's or the
 * reader's error text.
 */
#include "merrowin/Imagem.h"
#include "merrowin/Texto.h"

#include <QFile>
#include <QImageReader>

TImagemLida LerImagemArquivo(const QString& caminho, const QByteArray& formato)
{
    TImagemLida r;
    TArquivoAberto aberto(caminho);
    QFile dispositivo;
    if (!dispositivo.open(aberto.Descritor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        r.Erro = dispositivo.errorString();
        return r;
    }
    QImageReader leitor(&dispositivo, formato);
    if (formato.isEmpty())
        leitor.setDecideFormatFromContent(true);
    r.Formato = leitor.format();  // known before reading only
    r.Imagem = leitor.read();
    if (r.Imagem.isNull())
        r.Erro = leitor.errorString();
    return r;
}
