#pragma once
// Message dialogs with Portuguese captions and buttons (texts of
// merrowin/Constantes.h).
#include <QString>
#include <initializer_list>

class QMessageBox;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// A set of buttons: MessageDlg(texto, mtError, {mbOK}, 0).
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn b) : m_bits(1u << unsigned(b)) {}
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> bs)
    {
        for (TMsgDlgBtn b : bs)
            m_bits |= 1u << unsigned(b);
    }
    constexpr bool Contem(TMsgDlgBtn b) const { return (m_bits >> unsigned(b)) & 1u; }
    constexpr bool Vazio() const { return m_bits == 0; }

private:
    unsigned m_bits = 0;
};

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Results of a dialog.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// The dialog, not yet shown (owned by the caller): caption by type ("Cuidado",
// "Erro", "Informação", "Confirmação"; the application title for mtCustom),
// the type's icon, the buttons in the order Yes, No, OK, Cancel, Abort,
// Retry, Ignore, All, No to all, Yes to all, Help with Portuguese captions
// (an empty set gives OK).
// The default button is OK, else Yes, else Retry, else the first; Escape gives Cancel,
// else No, else OK. Each button's property "ModalResult" holds its result.
QMessageBox* CreateMessageDialog(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes);

// Shows the dialog modally and returns the result of the button pressed
// (mrCancel when closed otherwise). The Help button tells that no help is
// available and leaves the dialog open. An empty button set shows OK.
int MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes, int contextoAjuda);
