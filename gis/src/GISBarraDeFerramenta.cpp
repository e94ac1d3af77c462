/*
 * Builds a map toolbar from a fixed button table and handles its clicks, letting the user pick the
 * map's label font when the font button is pressed. Construction adds the buttons in table order,
 * then moves some into groups 1 and 0. Each click runs the base handler first and ends with
 * Atualizar.
 */
#include "telvarn/GISBarraDeFerramenta.h"

#include "telvarn/GIS.h"

#include <QFontDialog>

namespace {

struct TBotaoDaBarra {
    const char* Hint;  // nullptr: a separator
    const char* Glifo;
};

// In list order; every button starts in group 2 and some move afterwards.
const TBotaoDaBarra BOTOES[] = {
    {"Interrogar", "BMP_INTERROGAR"},
    {"Editar", "BMP_EDITAR"},
    {nullptr, nullptr},
    {"Visualizar", "BMP_VISUALIZAR"},
    {"Ajustar a Janela", "BMP_AJUSTARZOOM"},
    {"Ampliar uma Área", "BMP_ZOOMRET"},
    {"Ampliar", "BMP_AMPLIAR"},
    {"Reduzir", "BMP_REDUZIR"},
    {"Altera Cor de Fundo", "BMP_COR"},
    {"Alterar a Fonte", "BMP_FONTE"},
};

}  // namespace

TGISBarraDeFerramenta::TGISBarraDeFerramenta(QWidget* parent) : TCustomBarraDeFerramentas(parent)
{
    CriarComponentes();
}

void TGISBarraDeFerramenta::CriarComponentes()
{
    for (const TBotaoDaBarra& b : BOTOES) {
        if (!b.Hint)
            Botoes().Add(nullptr);
        else
            Botoes().Add(QString::fromUtf8(b.Hint), QString::fromLatin1(b.Glifo));
    }
    Botoes().AtribuirGrupo(btnInterrogar, 1);
    Botoes().AtribuirGrupo(btnEditar, 1);
    Botoes().AtribuirGrupo(btnAjustar, 0);
    Botoes().AtribuirGrupo(btnFonte, 0);
    Botoes().AtribuirGrupo(btnCorDeFundo, 0);
}

void TGISBarraDeFerramenta::DoClicar(int indice)
{
    TCustomBarraDeFerramentas::DoClicar(indice);
    TGis* gis = m_gis.data();
    if (gis && indice == btnFonte) {
        // Edits a copy, so the map's label font changes, and the map is redrawn, only when the
        // dialog is accepted.
        QFont fonte = gis->FonteRotulo.Fonte;
        if (EscolherFonte(fonte)) {
            // The map may have gone while the dialog was open.
            if ((gis = m_gis.data())) {
                gis->FonteRotulo.Fonte = fonte;
                gis->Desenhar();
            }
        }
    }
    // Runs after every click, even when no map is attached.
    Atualizar();
}

bool TGISBarraDeFerramenta::EscolherFonte(QFont& fonte)
{
    bool ok = false;
    // Only ok decides whether the caller's font is replaced; on cancel it stays as it was.
    const QFont escolhida = QFontDialog::getFont(&ok, fonte, this);
    if (ok)
        fonte = escolhida;
    return ok;
}
