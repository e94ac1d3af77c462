#pragma once
// The fast refusal in front of the spreadsheet reader: the zip package of a
// .xlsx or .ods file is looked at before the reader program is started.
#include "merrowin/Excecoes.h"

#include <QString>

// The error of a spreadsheet that cannot be read, naming the file.
EInOutError ErroPlanilha(const QString& arquivo, const QString& motivo);

// Throws ErroPlanilha when the package of `arquivo` declares an entry above
// 256 MiB inflated, more than 512 MiB in all, or an entry above 1 MiB
// compressed more than 250 to 1, or has no zip directory.
void VerificarPacoteZip(const QString& arquivo);
