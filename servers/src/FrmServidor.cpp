/*
 * Edits a server's settings in a Qt frame. The base form shows the name, active flag, update rate
 * and time-out, with Apply and Undo buttons. The TCP and file variants append their own rows to
 * the shared form layout. AtualizarTela copies the server into the widgets and calls MostrarCampos
 * for the variant's fields. Aplicar goes through AtualizarServidor, which converts the numbers,
 * lets ValidarCampos refuse bad input, writes the fields, calls AplicarCampos and only then sets
 * the active flag, and finally reports the change through AoAlterar. Undo reloads the widgets from
 * the server, and the TCP variant can also test a connection from the interface thread.
 */
#include "pexlor/FrmServidor.h"

#include "halvium/CursorEspera.h"
#include "merrowin/Alertas.h"
#include "merrowin/Numeros.h"
#include "merrowin/util.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTcpSocket>
#include <QVBoxLayout>

namespace {
// Shows a modal error box with only an OK button; every error this frame reports goes through it.
void MostrarErro(const QString& texto)
{
    MessageDlg(texto, mtError, {mbOK}, 0);
}
}  // namespace

// ---------------------------------------------------------------------------
// TFrmServidor

TFrmServidor::TFrmServidor(QWidget* parent)
    : QFrame(parent)
{
    // The frame keeps the ordinary window colour on any panel.
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(paleta);
    setAutoFillBackground(true);
    auto* principal = new QVBoxLayout(this);
    // Subclass constructors append their rows to FCampos after these, so the common fields always
    // come first.
    FCampos = new QFormLayout();
    edtNome = new QLineEdit(this);
    chkAtivo = new QCheckBox(QStringLiteral("Ativo"), this);
    edtTaxa = new QLineEdit(this);
    edtTimeout = new QLineEdit(this);
    FCampos->addRow(QStringLiteral("Nome"), edtNome);
    FCampos->addRow(QString(), chkAtivo);
    FCampos->addRow(QStringLiteral("Taxa de atualização (s)"), edtTaxa);
    FCampos->addRow(QStringLiteral("Timeout (s)"), edtTimeout);
    principal->addLayout(FCampos);
    // The stretch keeps the Apply and Undo buttons at the bottom whatever rows the subclasses add.
    principal->addStretch(1);
    auto* botoes = new QHBoxLayout();
    botoes->addStretch(1);
    btnAplicar = new QPushButton(QStringLiteral("Aplicar"), this);
    btnDesfazer = new QPushButton(QStringLiteral("Desfazer"), this);
    botoes->addWidget(btnAplicar);
    botoes->addWidget(btnDesfazer);
    principal->addLayout(botoes);
    connect(btnAplicar, &QPushButton::clicked, this, &TFrmServidor::Aplicar);
    connect(btnDesfazer, &QPushButton::clicked, this, &TFrmServidor::Desfazer);
}

void TFrmServidor::AtribuirServidor(TServidor* servidor)
{
    // Only stores the pointer; the widgets keep their old values until AtualizarTela is called.
    FServidor = servidor;
}

void TFrmServidor::AtualizarTela()
{
    TServidor* s = FServidor.data();
    // With no server attached, both loading and applying do nothing.
    if (!s)
        return;
    try {
        edtNome->setText(s->Nome());
        chkAtivo->setChecked(s->ObterAtivo());
        edtTimeout->setText(IntToStr(s->Timeout()));
        edtTaxa->setText(IntToStr(s->TaxaAtualizacao()));
        // Hook for the variant's own fields; the TCP and file frames ignore a server of another
        // kind.
        MostrarCampos(s);
    } catch (const Exception&) {
        edtTaxa->setFocus();
        edtTaxa->selectAll();
        MostrarErro(QStringLiteral("Digite um valor válido para a taxa de atualização!"));
    }
}

void TFrmServidor::AtualizarServidor()
{
    TServidor* s = FServidor.data();
    if (!s)
        return;
    // Every field is converted before anything is stored.
    const int taxa = StrToInt(edtTaxa->text().trimmed());
    const int timeout = StrToInt(edtTimeout->text().trimmed());
    // Runs before any store, so a port the TCP frame refuses leaves the server untouched; the
    // thrown error reaches Aplicar.
    ValidarCampos();
    s->AtribuirNome(edtNome->text());
    s->AtribuirTaxaAtualizacao(taxa);
    s->AtribuirTimeout(timeout);
    AplicarCampos(s);
    // Set last because activating starts or wakes the server's worker, so its first exchange
    // already uses the new name, rate, time-out and variant fields.
    s->AtribuirAtivo(chkAtivo->isChecked());
    // Reached only when every step above succeeded; AoAlterar is not called after a failed apply.
    DoAlterar();
}

void TFrmServidor::DoAlterar()
{
    if (AoAlterar)
        AoAlterar(this);
}

void TFrmServidor::Aplicar()
{
    try {
        // Conversion, validation and setter errors end here and are shown with their own message.
        AtualizarServidor();
    } catch (const Exception& e) {
        MostrarErro(e.Mensagem());
    }
}

void TFrmServidor::Desfazer()
{
    // Undo discards edits by reloading every field from the server.
    AtualizarTela();
}

// ---------------------------------------------------------------------------
// TFrmServidorTCP

TFrmServidorTCP::TFrmServidorTCP(QWidget* parent)
    : TFrmServidor(parent)
{
    edtServidor = new QLineEdit(this);
    edtIP = new QLineEdit(this);
    // Each '0' in the mask allows one digit, with blanks shown as '_'; 15 characters fit four
    // three-digit octets and three dots.
    edtIP->setInputMask(QStringLiteral("000.000.000.000;_"));
    edtIP->setMaxLength(15);
    edtPorta = new QLineEdit(this);
    btnTestar = new QPushButton(QStringLiteral("Testar Conexão"), this);
    FCampos->addRow(QStringLiteral("Servidor"), edtServidor);
    FCampos->addRow(QStringLiteral("IP"), edtIP);
    FCampos->addRow(QStringLiteral("Porta"), edtPorta);
    FCampos->addRow(QString(), btnTestar);
    connect(btnTestar, &QPushButton::clicked, this, &TFrmServidorTCP::TestarConexao);
}

TFrmServidorTCP::~TFrmServidorTCP()
{
    // FCliente has no parent, so the frame frees it here; it is created only on the first
    // connection test.
    delete FCliente;
}

void TFrmServidorTCP::MostrarCampos(TServidor* servidor)
{
    auto* s = qobject_cast<TServidorTCP*>(servidor);
    if (!s)
        return;
    edtServidor->setText(s->ObterNomeServidor());
    edtPorta->setText(s->ObterPorta());
    edtIP->setText(s->ObterIP());
}

void TFrmServidorTCP::ValidarCampos()
{
    bool ok = false;
    // Accepts 1 to 65535 only: "0", "70000" or "80a" raise EConvertError quoting the typed text.
    const uint porta = edtPorta->text().trimmed().toUInt(&ok);
    if (!ok || porta == 0 || porta > 65535)
        throw EConvertError(QStringLiteral("\"%1\" não é uma porta válida.").arg(edtPorta->text()));
}

void TFrmServidorTCP::AplicarCampos(TServidor* servidor)
{
    auto* s = qobject_cast<TServidorTCP*>(servidor);
    if (!s)
        return;
    s->AtribuirNomeServidor(edtServidor->text().trimmed());
    s->AtribuirPorta(edtPorta->text().trimmed());
    // The IP goes last because TServidorTCP::AtribuirIP replaces the host name with the reverse
    // lookup of that address when it finds one, so a resolvable IP wins over the name typed above.
    s->AtribuirIP(edtIP->text());
}

void TFrmServidorTCP::TestarConexao()
{
    TCursorEspera cursor;
    try {
        QString host = edtServidor->text().trimmed();
        // A typed host name takes priority and is resolved to an IPv4 address for the IP field;
        // only an empty name makes the IP field the source, reverse-looked-up to fill the name.
        if (!host.isEmpty()) {
            const QString ip = TServidorTCP::EnderecoIPv4(host);
            if (ip.isEmpty())
                throw EConvertError(host);
            edtIP->setText(AjustarIP(ip));
        } else {
            QStringList partes = AjustarIP(edtIP->text()).split(QLatin1Char('.'));
            for (QString& p : partes)
                p = QString::number(p.toInt());
            host = QHostInfo::fromName(partes.join(QLatin1Char('.'))).hostName().trimmed();
            if (host.isEmpty())
                throw EConvertError(edtIP->text());
            edtServidor->setText(host);
        }
        bool ok = false;
        const uint porta = edtPorta->text().trimmed().toUInt(&ok);
        if (!ok || porta == 0 || porta > 65535)
            throw EConvertError(edtPorta->text());
        if (!FCliente)
            FCliente = new QTcpSocket();
        // Drops any connection left by an earlier test before the socket is reused.
        FCliente->abort();
        FCliente->connectToHost(host, quint16(porta));
        // Blocks the interface thread for up to 10 seconds; the socket is closed right after,
        // since only reaching the peer is tested.
        const bool conectou = FCliente->waitForConnected(10000);
        FCliente->abort();
        if (!conectou)
            throw EConvertError(host);
    } catch (const Exception&) {
        // Every failure, from lookup to port to connect, ends in this same message.
        MostrarErro(QStringLiteral("Não conseguiu Conectar!"));
    }
}

// ---------------------------------------------------------------------------
// TFrmServidorArquivo

TFrmServidorArquivo::TFrmServidorArquivo(QWidget* parent)
    : TFrmServidor(parent)
{
    auto* linha = new QHBoxLayout();
    edtArquivo = new QLineEdit(this);
    btnProcurar = new QPushButton(QStringLiteral("..."), this);
    btnProcurar->setFixedWidth(30);
    // The path field takes all spare width; the browse button keeps 30 pixels.
    linha->addWidget(edtArquivo, 1);
    linha->addWidget(btnProcurar);
    FCampos->addRow(QStringLiteral("Arquivo"), linha);
    connect(btnProcurar, &QPushButton::clicked, this, &TFrmServidorArquivo::Procurar);
}

void TFrmServidorArquivo::MostrarCampos(TServidor* servidor)
{
    if (auto* s = qobject_cast<TServidorArquivo*>(servidor))
        edtArquivo->setText(s->Arquivo());
}

void TFrmServidorArquivo::AplicarCampos(TServidor* servidor)
{
    if (auto* s = qobject_cast<TServidorArquivo*>(servidor))
        s->AtribuirArquivo(edtArquivo->text());
}

void TFrmServidorArquivo::Procurar()
{
    QFileDialog dlg(this);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    dlg.setNameFilters({QStringLiteral("Arquivos XML (*.xml)"), QStringLiteral("Todos os Arquivos (*.*)")});
    // Opens the dialog on the current path when one is typed.
    if (!edtArquivo->text().isEmpty())
        dlg.selectFile(edtArquivo->text());
    // A cancelled dialog leaves the path as it was.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        edtArquivo->setText(dlg.selectedFiles().constFirst());
}
