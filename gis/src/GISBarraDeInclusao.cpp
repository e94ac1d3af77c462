/*
 * Builds a toolbar with one toggle button for each entry in a process-wide list of entries, each
 * holding a tooltip, an image and a type. The list starts with five entries for the built-in
 * object kinds. RegistrarBotao and RemoverRegistroBotao change that list, but a bar shows a change
 * only when CriarComponentes runs again, since the buttons are built from the list at that moment.
 * RedimensionarBotoes gives every visible button an equal share of the width and then fits the bar
 * to those buttons, and every layout or click ends in Atualizar.
 */
#include "telvarn/GISBarraDeInclusao.h"

#include "telvarn/GIS.h"
#include "telvarn/GISElementos.h"

#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>

// ---------------------------------------------------------------------------
// Registry

namespace {

QImage Glifo(const char* nome)
{
    // Gives ":/" + name + ".png", so Glifo("BMP_PONTO") loads ":/BMP_PONTO.png"; a resource that
    // is not there gives a null image, and CriarComponentes then leaves that button without an
    // icon.
    return QImage(QStringLiteral(":/") + QLatin1String(nome) + QStringLiteral(".png"));
}

// Made and filled on first use, so the library's resources are loaded by
// then whatever the order in which static objects start.
std::vector<TGISBarraDeInclusao::TRegistro>& Registro()
{
    // The lambda runs once, on the first call; the order of these entries is the left-to-right
    // order of the buttons and the Tag each one gets.
    static std::vector<TGISBarraDeInclusao::TRegistro> registro = [] {
        std::vector<TGISBarraDeInclusao::TRegistro> r;
        r.push_back({QStringLiteral("Incluir Ponto"), Glifo("BMP_PONTO"), typeid(TGISPonto)});
        r.push_back({QStringLiteral("Incluir Linha"), Glifo("BMP_LINHA"), typeid(TGISLinha)});
        r.push_back({QStringLiteral("Incluir Área"), Glifo("BMP_AREA"), typeid(TGISArea)});
        r.push_back({QStringLiteral("Incluir Área Circular"), Glifo("BMP_AREA_CIRCULAR"), typeid(TGISAreaCircular)});
        r.push_back({QStringLiteral("Incluir Imagem"), Glifo("BMP_IMAGEM"), typeid(TGISImagem)});
        return r;
    }();
    return registro;
}

}  // namespace

void TGISBarraDeInclusao::RegistrarBotao(std::type_index classe, const QString& hint, const QImage& bitmap)
{
    // The image is deep-copied so the entry does not share pixels with the caller's image. The
    // same type may be added twice, and the new entry becomes the last button of any bar built
    // after this call.
    Registro().push_back({hint, bitmap.copy(), classe});
}

void TGISBarraDeInclusao::RemoverRegistroBotao(std::type_index classe)
{
    auto& registro = Registro();
    // Only the first entry with that type goes; the return right after erase keeps the loop off
    // the invalidated iterator, and an unknown type changes nothing.
    for (auto it = registro.begin(); it != registro.end(); ++it)
        if (it->Classe == classe) {
            registro.erase(it);
            return;
        }
}

// The reference is only good until the next RegistrarBotao or RemoverRegistroBotao.
const std::vector<TGISBarraDeInclusao::TRegistro>& TGISBarraDeInclusao::Registros()
{
    return Registro();
}

// ---------------------------------------------------------------------------
// The bar

TGISBarraDeInclusao::TGISBarraDeInclusao(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    CriarComponentes();
}

TGISBarraDeInclusao::~TGISBarraDeInclusao() = default;

void TGISBarraDeInclusao::CriarComponentes()
{
    // Made again from the registry as it stands; the old set goes.
    for (QToolButton* botao : m_botoes)
        delete botao;
    m_botoes.clear();
    m_hints.clear();
    const auto& registro = Registro();
    for (size_t i = 0; i < registro.size(); ++i) {
        auto* botao = new QToolButton(this);
        botao->setToolTip(registro[i].Hint);
        m_hints << registro[i].Hint;
        if (!registro[i].Bitmap.isNull()) {
            const QPixmap glifo = QPixmap::fromImage(registro[i].Bitmap);
            botao->setIcon(QIcon(glifo));
            botao->setIconSize(glifo.size());
        }
        // The Tag is the button's index in the list as it stood when the bar was built.
        botao->setProperty("Tag", int(i));
        // Each button in a group of its own: it toggles by itself.
        botao->setCheckable(true);
        botao->setAutoExclusive(false);
        botao->setEnabled(true);
        // A click does nothing more than call Atualizar.
        connect(botao, &QToolButton::clicked, this, &TGISBarraDeInclusao::AoClicar);
        m_botoes.push_back(botao);
    }
    RedimensionarBotoes();
}

void TGISBarraDeInclusao::RedimensionarBotoes()
{
    // The resize() further down triggers resizeEvent, which calls this method again; the flag
    // makes that nested call return at once instead of looping.
    if (m_redimensionando)
        return;
    m_redimensionando = true;
    int visiveis = 0;
    for (const QToolButton* botao : m_botoes)
        if (!botao->isHidden())
            ++visiveis;
    if (visiveis > 0) {
        const QRect cliente = contentsRect();
        // Integer division: a content width of 100 with 3 visible buttons gives 33 each, so x ends
        // at 99; with 2 px of frame (width 102) the bar is resized to 101.
        const int largura = cliente.width() / visiveis;
        const int altura = cliente.height();
        int x = 0;
        for (size_t i = 0; i < m_botoes.size(); ++i) {
            QToolButton* botao = m_botoes[i];
            // Extra hints are ignored, and buttons past the end of the list keep the tooltip they
            // already have.
            if (int(i) < m_hints.size())
                botao->setToolTip(m_hints[int(i)]);
            // A hidden button gets the geometry of the next slot but does not advance x, so it
            // sits under the next visible button.
            botao->setGeometry(cliente.left() + x, cliente.top(), largura, altura);
            if (!botao->isHidden())
                x += largura;
        }
        // The bar shrinks to a whole number of buttons.
        const int margens = width() - cliente.width();
        if (x + margens != width())
            resize(x + margens, height());
    }
    m_redimensionando = false;
    Atualizar();
}

void TGISBarraDeInclusao::AoClicar()
{
    Atualizar();
}

void TGISBarraDeInclusao::Atualizar()
{
    // With no map set, buttons keep their check state. With a map, every button is unchecked, so
    // the check a click has just set is cleared at once.
    if (!m_gis)
        return;
    for (QToolButton* botao : m_botoes)
        botao->setChecked(false);
}

bool TGISBarraDeInclusao::Flat() const
{
    // A bar with no buttons counts as flat.
    return m_botoes.empty() ? true : m_botoes.front()->autoRaise();
}

void TGISBarraDeInclusao::AtribuirFlat(bool flat)
{
    if (flat == Flat())
        return;
    for (QToolButton* botao : m_botoes)
        botao->setAutoRaise(flat);
}

void TGISBarraDeInclusao::AtribuirHints(const QStringList& hints)
{
    // An equal list skips the layout pass.
    if (hints == m_hints)
        return;
    m_hints = hints;
    RedimensionarBotoes();
}

void TGISBarraDeInclusao::resizeEvent(QResizeEvent* evento)
{
    QFrame::resizeEvent(evento);
    RedimensionarBotoes();
}
