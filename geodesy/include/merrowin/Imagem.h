#pragma once
// Pictures a user, a project or a symbol table names, read through the one
// open of a named file (TArquivoAberto): the picture reader is handed the
// checked descriptor, so a pipe or a device put in the picture's place is
// refused and never read or waited on.
#include <QByteArray>
#include <QImage>
#include <QString>

struct TImagemLida {
    QImage Imagem;      // null when the file is no picture the reader knows
    QByteArray Formato; // the format read ("png", "bmp", ...)
    QString Erro;       // the picture reader's reason when Imagem is null
};

// Reads `caminho` as a picture of `formato`, or of the format its content
// shows when `formato` is empty. A refusal of the open (no plain file, not
// found, a read that would wait) throws EArquivoRecusado naming the file;
// a file the picture reader cannot read gives a null image and its reason.
// No size bound: the reader reads what the picture's own header asks for,
// and the toolkit caps the memory of one picture (QImageReader's
// allocation limit).
TImagemLida LerImagemArquivo(const QString& caminho, const QByteArray& formato = QByteArray());
