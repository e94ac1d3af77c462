#pragma once
// The Portuguese texts of the message dialogs, by role.
#include <QString>

QString SMsgDlgWarning();      // "Cuidado"
QString SMsgDlgError();        // "Erro"
QString SMsgDlgInformation();  // "Informação"
QString SMsgDlgConfirm();      // "Confirmação"
QString SMsgDlgYes();          // "&Sim"
QString SMsgDlgNo();           // "&Não"
QString SMsgDlgOK();           // "OK"
QString SMsgDlgCancel();       // "Cancelar"
QString SMsgDlgHelp();         // "&Ajuda"
QString SMsgDlgHelpNone();     // "Nenhuma ajuda encontrada"
QString SMsgDlgHelpHelp();     // "Ajuda"
QString SMsgDlgAbort();        // "&Abortar"
QString SMsgDlgRetry();        // "&Repetir"
QString SMsgDlgIgnore();       // "&Ignorar"
QString SMsgDlgAll();          // "&Todos"
QString SMsgDlgNoToAll();      // "Não para todos"
QString SMsgDlgYesToAll();     // "Sim para todos"
// Caption of a Cancel button outside the message dialogs.
QString SCancelButton();       // "Cancelar"
