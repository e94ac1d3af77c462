/*
 * Holds the startup splash window and the symbol legend dialog. TTelaSplash::Mostrar builds the
 * splash and centres it on a window or the primary screen. The splash is painted with a basin
 * drawing and closed by its timer, which deletes it and clears the TelaSplash pointer. The legend
 * pairs each entry of Legendas with a 20×20 picture from Figura. Figura maps the entry's index to
 * a map layer with Camada and draws it using that layer's appearance and the map's own point
 * drawing.
 */
#include "torvelin/Dialogos.h"

#include "telvarn/GISElementos.h"
#include "telvarn/GISProjecao.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

// QPointer turns null once the splash is deleted on close, so holders can test it before use.
QPointer<TTelaSplash> TelaSplash;
TformLegenda* formLegenda = nullptr;
// Read when a splash is constructed, so a change affects only splashes made afterwards.
int TTelaSplash::IntervaloMs = 4000;

// ---------------------------------------------------------------------------
// Splash

TTelaSplash::TTelaSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TelaSplash"));
    // Closing the splash also deletes it, which is what clears TelaSplash.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(480, 300);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    lblNome = new QLabel(QStringLiteral("Quelvo"), this);
    QFont f = lblNome->font();
    f.setPointSize(28);
    f.setBold(true);
    lblNome->setFont(f);
    layout->addWidget(lblNome);
    auto* longo1 = new QLabel(QStringLiteral("Sistema de Apoio à Decisão"), this);
    auto* longo2 = new QLabel(QStringLiteral("para os Recursos Hídricos da Bacia"), this);
    layout->addWidget(longo1);
    layout->addWidget(longo2);
    layout->addStretch();
    lblVersao = new QLabel(QStringLiteral("Versão: 1.0"), this);
    auto* versao2 = new QLabel(QStringLiteral("Versão 1.1"), this);
    layout->addWidget(lblVersao);
    layout->addWidget(versao2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(false);
    Timer1->setInterval(IntervaloMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

void TTelaSplash::Timer1Timer()
{
    // The timer repeats, so it is stopped on its first timeout before the window closes and is
    // deleted.
    Timer1->stop();
    close();
}

void TTelaSplash::CentrarEm(const QRect& area)
{
    // For example, area (0, 0, 1000, 800) has centre (499, 399) in Qt, so the 480×300 splash moves
    // to (259, 249).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

TTelaSplash* TTelaSplash::Mostrar(QWidget* centro)
{
    auto* s = new TTelaSplash(nullptr);
    TelaSplash = s;
    QRect area;
    // A visible window gives its frame. A hidden one gives its geometry only when that is
    // non-empty and wider than 300 pixels. Otherwise the primary screen's free area is used, and
    // if there is none the splash keeps its default position.
    if (centro && centro->isVisible())
        area = centro->frameGeometry();
    else if (centro && !centro->geometry().isEmpty() && centro->geometry().width() > 300)
        area = centro->geometry();
    else if (QScreen* tela = QGuiApplication::primaryScreen())
        area = tela->availableGeometry();
    if (!area.isEmpty())
        s->CentrarEm(area);
    s->show();
    // repaint draws at once, so the splash appears before the event loop next runs.
    s->repaint();
    return s;
}

void TTelaSplash::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    // Our picture: a river network over a dark basin.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient covers the whole window, hiding the black palette fill. The labels, being child
    // widgets, are painted over it.
    QLinearGradient fundo(0, 0, 0, height());
    fundo.setColorAt(0, QColor(4, 24, 48));
    fundo.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(rect(), fundo);
    QPainterPath bacia;
    bacia.moveTo(300, 40);
    bacia.cubicTo(420, 30, 470, 120, 440, 200);
    bacia.cubicTo(410, 280, 300, 290, 260, 230);
    bacia.cubicTo(220, 170, 200, 60, 300, 40);
    p.setPen(QPen(QColor(60, 120, 60), 2));
    p.setBrush(QColor(20, 60, 30));
    p.drawPath(bacia);
    p.setPen(QPen(QColor(80, 170, 255), 3));
    QPainterPath rio;
    rio.moveTo(270, 220);
    rio.cubicTo(320, 190, 340, 150, 390, 90);
    p.drawPath(rio);
    p.setPen(QPen(QColor(80, 170, 255), 1.5));
    p.drawLine(QPointF(330, 168), QPointF(300, 110));
    p.drawLine(QPointF(360, 128), QPointF(420, 150));
    p.drawLine(QPointF(300, 110), QPointF(280, 80));
    p.drawLine(QPointF(420, 150), QPointF(430, 190));
}

// ---------------------------------------------------------------------------
// Symbol legend

QStringList TformLegenda::Legendas()
{
    return {"Eixos Barraveis", "Estações Fluviométricas", "Estações de Clima", "Captações",
            "Estações Pluviométricas", "Estações Fluviométricas Telemétricas", "Poços", "Coleta de Solo",
            "Amostra de Água", "Gasoduto", "Canal"};
}

TCamadaPonto TformLegenda::Camada(int indice, bool* telemetrica)
{
    // Parallel to Legendas. Indices 1 and 5 both give the fluviometric layer, with index 5 flagged
    // as telemetric. An index out of range is clamped, so 20 gives cpCanal and -1 gives
    // cpReservatorios.
    static constexpr TCamadaPonto kCamadas[] = {cpReservatorios, cpFluviometricas, cpClimatologicas, cpCaptacoes,
                                                cpPluviometricas, cpFluviometricas, cpPocos, cpColetaSolo,
                                                cpAmostraAgua, cpGasoduto, cpCanal};
    if (telemetrica)
        *telemetrica = indice == 5;
    return kCamadas[std::clamp(indice, 0, int(std::size(kCamadas)) - 1)];
}

QPixmap TformLegenda::Figura(int indice, TColor fundo)
{
    bool telemetrica = false;
    const TCamadaPonto camada = Camada(indice, &telemetrica);
    const TProjeto::TAparencia a = TProjeto::Aparencia(camada, fundo, telemetrica);
    QPixmap px(20, 20);
    // Filled with the map background so the picture matches how the layer looks on the map.
    px.fill(CorParaQColor(fundo));
    QPainter p(&px);
    if (a.Forma < 0) {  // lines in the layer colour
        p.setPen(QPen(CorParaQColor(a.Cor), 3));
        p.drawLine(2, 10, 17, 10);
        return px;
    }
    // A point of the layer drawn by the map's own code at the centre.
    TGISPonto ponto;
    ponto.Forma = TForma(a.Forma);
    ponto.Simbolo = a.Simbolo;
    ponto.AtribuirCor(a.Cor);
    const int tamanho = a.Tamanho > 0 ? a.Tamanho : 8;  // unsized points reach their largest box on the map
    ponto.TamanhoNaTela(TPoint{tamanho, tamanho});
    TGISProjecaoMercator projecao;
    // A 20×20 screen area around the default world position, with the point placed at that same
    // position.
    projecao.AtribuirAreaTela(TRect{0, 0, 20, 20});
    projecao.CentroMundo = TGISPosicao{};
    projecao.CalcularCoef();
    ponto.AtribuirPosicao(TGISPosicao{});
    ponto.Desenhar(p, projecao, false);
    return px;
}

TformLegenda::TformLegenda(QWidget* parent, TColor fundo)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint), m_fundo(fundo)
{
    setObjectName(QStringLiteral("formLegenda"));
    setWindowTitle(QStringLiteral("Legendas"));
    auto* grade = new QGridLayout(this);
    const QStringList legendas = Legendas();
    for (int i = 0; i < legendas.size(); ++i) {
        auto* figura = new QLabel(this);
        figura->setFixedSize(20, 20);
        // m_figuras keeps the picture labels in Legendas order, so each label's index is the index
        // Figura takes.
        m_figuras << figura;
        auto* texto = new QLabel(legendas[i], this);
        if (i == 0) {
            const QString dica = QStringLiteral("Indica a localização dos aproveitamentos no mapa");
            figura->setToolTip(dica);
            texto->setToolTip(dica);
        }
        grade->addWidget(figura, i, 0);
        grade->addWidget(texto, i, 1);
    }
    AtualizarFiguras();
}

void TformLegenda::AtualizarFiguras()
{
    for (int i = 0; i < m_figuras.size(); ++i)
        m_figuras[i]->setPixmap(Figura(i, m_fundo));
}

void TformLegenda::showEvent(QShowEvent* e)
{
    // Pictures are redrawn on every show, so each layer's appearance as returned at that moment is
    // used.
    AtualizarFiguras();
    QDialog::showEvent(e);
}
