/*
 * Supplies the Portuguese captions and titles of the message dialogs, each function returning a
 * new string. An ampersand marks the letter Qt underlines as the button's keyboard shortcut, so
 * the same word appears with and without it, as a button caption and as a title.
 */
#include "merrowin/Constantes.h"

QString SMsgDlgWarning() { return QStringLiteral("Cuidado"); }
QString SMsgDlgError() { return QStringLiteral("Erro"); }
QString SMsgDlgInformation() { return QStringLiteral("Informação"); }
QString SMsgDlgConfirm() { return QStringLiteral("Confirmação"); }
QString SMsgDlgYes() { return QStringLiteral("&Sim"); }
QString SMsgDlgNo() { return QStringLiteral("&Não"); }
QString SMsgDlgOK() { return QStringLiteral("OK"); }
QString SMsgDlgCancel() { return QStringLiteral("Cancelar"); }
QString SMsgDlgHelp() { return QStringLiteral("&Ajuda"); }
QString SMsgDlgHelpNone() { return QStringLiteral("Nenhuma ajuda encontrada"); }
// Title of the note shown when the help button is pressed. Unlike the help button's caption, it
// has no shortcut marker.
QString SMsgDlgHelpHelp() { return QStringLiteral("Ajuda"); }
QString SMsgDlgAbort() { return QStringLiteral("&Abortar"); }
QString SMsgDlgRetry() { return QStringLiteral("&Repetir"); }
QString SMsgDlgIgnore() { return QStringLiteral("&Ignorar"); }
QString SMsgDlgAll() { return QStringLiteral("&Todos"); }
QString SMsgDlgNoToAll() { return QStringLiteral("Não para todos"); }
QString SMsgDlgYesToAll() { return QStringLiteral("Sim para todos"); }
// Cancel caption for uses outside the message dialogs, with the same text as SMsgDlgCancel.
QString SCancelButton() { return QStringLiteral("Cancelar"); }
