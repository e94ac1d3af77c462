/*
 * Builds the tree node for the XML class "Entidade", whose GIS object is a TGISMeioAcompanhado
 * filled in from the node. After the base class handles the element, a point object gets the
 * symbol shape and the node's image index. A TGISMeioAcompanhado also takes its speed and ready
 * state from the node's information lines. A static object registers the class factory while the
 * library is loaded. On unload it removes that registration only if it made it.
 */
#include "telvarn/GISTreeNodeXMLEntidade.h"

#include "halvium/Informacoes.h"
#include "merrowin/Numeros.h"
#include "sondrik/TagsXML.h"
#include "telvarn/GISElementosMilitares.h"

TGISTreeNodeXMLEntidade::TGISTreeNodeXMLEntidade() { DoInicializar(); }

// Hands AtribuirReferencia the factory of TGISMeioAcompanhado. AtribuirNoXML still checks the
// object's type with dynamic_cast before touching its fields.
void TGISTreeNodeXMLEntidade::DoInicializar() { AtribuirReferencia(&CriarGISObjeto<TGISMeioAcompanhado>); }

bool TGISTreeNodeXMLEntidade::AtribuirNoXML(const TNoXML& e)
{
    // The base's result is returned unchanged on every path. The steps below only fill in the
    // object when it has the matching type.
    const bool aceito = TGISTreeNodeXMLBase::AtribuirNoXML(e);
    auto* ponto = dynamic_cast<TGISPonto*>(GISObjeto());
    if (!ponto)
        return aceito;
    ponto->Forma = gisSimbolo;
    ponto->Simbolo = ImageIndex;
    auto* meio = dynamic_cast<TGISMeioAcompanhado*>(ponto);
    if (!meio)
        return aceito;
    const QStringList& linhas = Informacoes();
    const int velocidade = TInformacoes::IndiceDoNome(linhas, _VELOCIDADE_);
    // The value text is parsed as a float. Without a speed line, Velocidade keeps its current
    // value.
    if (velocidade >= 0)
        meio->Velocidade = double(StrToFloat(TInformacoes::ValorDaLinha(linhas[velocidade])));
    const int prontificacao = TInformacoes::IndiceDoNome(linhas, _PRONTIFICACAO_);
    // SemPlaca becomes true only when the value equals _OPERANTE_ ignoring case. Any other value,
    // empty included, sets it false.
    if (prontificacao >= 0)
        meio->SemPlaca = TInformacoes::ValorDaLinha(linhas[prontificacao]).compare(_OPERANTE_, Qt::CaseInsensitive) == 0;
    return aceito;
}

namespace {

// "Entidade" is registered while the library is loaded.
struct TRegistroDaEntidade {
    // Set only when this object's registration succeeded, so the destructor never removes a
    // registration made by another object.
    bool registrada = false;
    TRegistroDaEntidade()
    {
        try {
            TTreeViewXML::RegistrarClasse(QStringLiteral("Entidade"), [] { return new TGISTreeNodeXMLEntidade; });
            registrada = true;
        } catch (const Exception&) {
            // Someone else registered it first: theirs stays.
        }
    }
    ~TRegistroDaEntidade()
    {
        if (!registrada)
            return;
        // Exceptions are swallowed because a destructor of a static object that throws during
        // unload would end the program.
        try {
            TTreeViewXML::RemoverRegistroClasse(QStringLiteral("Entidade"));
        } catch (const Exception&) {
        }
    }
};

const TRegistroDaEntidade g_registroDaEntidade;

}  // namespace
