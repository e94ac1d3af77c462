/*
 * A track whose points are stored as offsets from the object's position, turned by its
 * orientation, kept in a list that owns them. TGISPontosTrajeto deletes any point it replaces,
 * deletes or clears, refuses null and repeated points, and Extract hands a point back without
 * deleting it. TGISTrajeto turns offsets into world positions through NoMundo and back through
 * DesgirarVertice, keeps Limites as the box of the world positions, and draws the line with the
 * names of tracked objects. Points marked Acompanhando keep their offsets when positions are set
 * or fitted.
 */
#include "telvarn/GISTrajeto.h"

#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/GISElementos.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace {

int ParaInt(int64_t v)
{
    // Sums and differences are taken in 64 bits, so a result beyond int throws EMathError instead
    // of wrapping: Lat 2147483000 plus 1000 throws.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EMathError(QStringLiteral("Coordenada fora do intervalo dos números inteiros."));
    return int(v);
}

TGISPosicao Somar(const TGISPosicao& a, const TGISPosicao& b)
{
    return TGISPosicao{ParaInt(int64_t(a.Lat) + b.Lat), ParaInt(int64_t(a.Long) + b.Long)};
}

TGISPosicao Subtrair(const TGISPosicao& a, const TGISPosicao& b)
{
    return TGISPosicao{ParaInt(int64_t(a.Lat) - b.Lat), ParaInt(int64_t(a.Long) - b.Long)};
}

// The world position of an offset in the frame of (posicao, orientacao).
TGISPosicao NoMundo(const TGISPosicao& deslocamento, const TGISPosicao& posicao, double orientacao)
{
    // Unturned: exactly the offset moved by the anchor.
    if (orientacao == 0.0)
        return Somar(deslocamento, posicao);
    return GirarVertice(deslocamento, posicao, orientacao);
}

}  // namespace

// ---------------------------------------------------------------------------
// TGISPontosTrajeto

TGISPontosTrajeto::~TGISPontosTrajeto() { Clear(); }

void TGISPontosTrajeto::VerificarIndice(int indice) const
{
    // Valid indices run from 0 to Count() - 1; an empty list rejects every index, so First and
    // Last throw on it.
    if (indice < 0 || indice >= Count())
        ErroIndiceLista(indice);
}

void TGISPontosTrajeto::VerificarNovo(const TGISPontoTrajeto* ponto) const
{
    if (!ponto)
        throw EInvalidOperation(QStringLiteral("Ponto de trajeto nulo."));
    // A point may appear only once, since the list deletes each entry it removes and two entries
    // would delete it twice.
    if (IndexOf(ponto) >= 0)
        throw EInvalidOperation(QStringLiteral("O ponto já pertence ao trajeto."));
}

TGISPontoTrajeto* TGISPontosTrajeto::ObterPonto(int indice) const
{
    VerificarIndice(indice);
    return m_pontos[size_t(indice)];
}

void TGISPontosTrajeto::AtribuirPonto(int indice, TGISPontoTrajeto* ponto)
{
    VerificarIndice(indice);
    TGISPontoTrajeto* antigo = m_pontos[size_t(indice)];
    // Putting back the same point must return before VerificarNovo, which would reject it as
    // already present.
    if (antigo == ponto)
        return;
    VerificarNovo(ponto);
    // The old point is deleted only after the checks passed and the new one is in place; a throw
    // leaves the list unchanged.
    m_pontos[size_t(indice)] = ponto;
    delete antigo;
}

int TGISPontosTrajeto::Add(TGISPontoTrajeto* ponto)
{
    VerificarNovo(ponto);
    m_pontos.push_back(ponto);
    return Count() - 1;
}

void TGISPontosTrajeto::Insert(int indice, TGISPontoTrajeto* ponto)
{
    // Count() is accepted here, which appends.
    if (indice < 0 || indice > Count())
        ErroIndiceLista(indice);
    VerificarNovo(ponto);
    m_pontos.insert(m_pontos.begin() + indice, ponto);
}

void TGISPontosTrajeto::Delete(int indice)
{
    VerificarIndice(indice);
    TGISPontoTrajeto* p = m_pontos[size_t(indice)];
    m_pontos.erase(m_pontos.begin() + indice);
    // The entry is erased before the delete, so the list never holds a deleted pointer.
    delete p;
}

TGISPontoTrajeto* TGISPontosTrajeto::Extract(TGISPontoTrajeto* ponto)
{
    const int i = IndexOf(ponto);
    if (i < 0)
        return nullptr;
    // Only detached: the caller now owns the point; a point not in the list gives null.
    m_pontos.erase(m_pontos.begin() + i);
    return ponto;
}

int TGISPontosTrajeto::Remove(TGISPontoTrajeto* ponto)
{
    const int i = IndexOf(ponto);
    if (i >= 0)
        Delete(i);
    // The former index comes back, or -1 when absent, and then nothing is deleted.
    return i;
}

int TGISPontosTrajeto::IndexOf(const TGISPontoTrajeto* ponto) const
{
    if (!ponto)
        return -1;
    auto i = std::find(m_pontos.begin(), m_pontos.end(), ponto);
    return i == m_pontos.end() ? -1 : int(i - m_pontos.begin());
}

TGISPontoTrajeto* TGISPontosTrajeto::First() const { return ObterPonto(0); }

TGISPontoTrajeto* TGISPontosTrajeto::Last() const { return ObterPonto(Count() - 1); }

void TGISPontosTrajeto::Clear()
{
    std::vector<TGISPontoTrajeto*> pontos;
    // The vector is emptied first, so the list reads as empty while its points are deleted, last
    // to first.
    pontos.swap(m_pontos);
    for (auto i = pontos.rbegin(); i != pontos.rend(); ++i)
        delete *i;
}

void TGISPontosTrajeto::ObterCampos(QStringList& campos) const
{
    for (const TGISPontoTrajeto* p : m_pontos)
        for (int j = 0; j < p->Informacoes.ObterTotal(); ++j) {
            const QString nome = p->Informacoes.ObterNomeCampo(j);
            // Each name is added once, ignoring case, in the order first seen; empty names and
            // names already in campos are skipped.
            if (!nome.isEmpty() && !campos.contains(nome, Qt::CaseInsensitive))
                campos.append(nome);
        }
}

// ---------------------------------------------------------------------------
// TGISTrajeto

void TGISTrajeto::AtribuirPosicao(const TGISPosicao& posicao)
{
    TGISObjeto::AtribuirPosicao(posicao);
    // Limites hold world positions, which depend on the anchor, so they are recomputed whenever it
    // moves.
    CalcularLimites();
}

TGISPosicao TGISTrajeto::ObterGISPosicao(int indice) const
{
    return NoMundo(Pontos.ObterPonto(indice)->Deslocamento, m_posicao, m_orientacao);
}

void TGISTrajeto::AtribuirGISPosicao(int indice, const TGISPosicao& posicao)
{
    TGISPontoTrajeto* p = Pontos.ObterPonto(indice);
    // A tied point keeps its offset and the call does nothing, with no error.
    if (p->Acompanhando)
        return;
    // Limites are not recomputed here.
    p->Deslocamento = DesgirarVertice(posicao, m_posicao, m_orientacao);
}

bool TGISTrajeto::AtribuirPonto(int indice, TGISPontoTrajeto* ponto)
{
    TGISPontoTrajeto* atual = Pontos.ObterPonto(indice);
    if (atual == ponto)
        return true;
    if (!ponto)
        throw EInvalidOperation(QStringLiteral("Ponto de trajeto nulo."));
    if (Pontos.IndexOf(ponto) >= 0)
        throw EInvalidOperation(QStringLiteral("O ponto já pertence ao trajeto."));
    // Unlike the list's AtribuirPonto, a refused point is deleted, so the caller gives it up on
    // both returns; on the two throws it stays the caller's.
    if (atual->Acompanhando) {
        // A tied point keeps its place; the refused point is not kept.
        delete ponto;
        return false;
    }
    Pontos.AtribuirPonto(indice, ponto);
    return true;
}

void TGISTrajeto::InserirPosicao(int indice, const TGISPosicao& posicao)
{
    if (indice < 0 || indice > Pontos.Count())
        ErroIndiceLista(indice);
    // Held by unique_ptr so a throwing Insert frees it; it is released only once the list owns it.
    auto novo = std::make_unique<TGISPontoTrajeto>();
    novo->Deslocamento = DesgirarVertice(posicao, m_posicao, m_orientacao);
    Pontos.Insert(indice, novo.get());
    novo.release();
}

void TGISTrajeto::CalcularLimites()
{
    if (Pontos.isEmpty()) {
        Limites = TGISRet{};
        return;
    }
    const TGISPosicao p0 = ObterGISPosicao(0);
    TGISRet r{p0, p0};
    for (int i = 1; i < Pontos.Count(); ++i) {
        const TGISPosicao p = ObterGISPosicao(i);
        r = Uniao(r, TGISRet{p, p});
    }
    Limites = r;
}

void TGISTrajeto::AjustarPontos(const TGISProjecao& projecao, const TGISPontosTrajeto& lista,
                                QVector<TPoint>& pontos) const
{
    // One screen point per track point, in the same order, so tela[i] matches Pontos[i] in
    // Desenhar.
    pontos.resize(lista.Count());
    for (int i = 0; i < lista.Count(); ++i)
        pontos[i] = projecao.MundoParaTela(NoMundo(lista.ObterPonto(i)->Deslocamento, m_posicao, m_orientacao));
}

void TGISTrajeto::Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado)
{
    // When selected, the pen and brush the caller set are kept.
    if (!selecionado) {
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(ParaQPen(Pen));
    }
    QVector<TPoint> tela;
    AjustarPontos(projecao, tela);
    if (tela.isEmpty())
        return;
    DesenharOtimizado(canvas, std::span<const TPoint>(tela.constData(), size_t(tela.size())), true);

    // The names of the tracked objects, centred under their points, in the
    // colour of the line.
    const QPen pen = canvas.pen();
    const QFontMetrics metricas(canvas.font(), canvas.device());
    bool escreveu = false;
    for (int i = 0; i < Pontos.Count(); ++i) {
        const TGISPontoTrajeto* p = Pontos.ObterPonto(i);
        if (!p->Acompanhando || p->ObjetoAcompanhado.isEmpty())
            continue;
        // The pen changes only when there is a name to write, one pixel wide in the line's colour,
        // and is restored after the loop.
        if (!escreveu) {
            canvas.setBrush(Qt::NoBrush);
            canvas.setPen(QPen(pen.color()));
            escreveu = true;
        }
        const int largura = metricas.horizontalAdvance(p->ObjetoAcompanhado);
        // A name 40 pixels wide at point (100, 50) starts at x 80, with its baseline at 50 plus
        // the ascent, so it hangs below the point.
        canvas.drawText(QPoint(tela[i].X - largura / 2, tela[i].Y + metricas.ascent()), p->ObjetoAcompanhado);
    }
    if (escreveu)
        canvas.setPen(pen);
}

bool TGISTrajeto::Pertence(const TGISProjecao& projecao, const TPoint& ponto) const
{
    QVector<TPoint> tela;
    AjustarPontos(projecao, tela);
    // The hit test uses the same screen points as the drawing.
    return projecao.PertenceALinha(std::span<const TPoint>(tela.constData(), size_t(tela.size())), ponto);
}

bool TGISTrajeto::ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto)
{
    // The same question and the same wave as a new line.
    TGISLinha linha;
    // If the line's setup is declined, the track is left as it was.
    if (!linha.ConfiguracaoPadrao(projecao, ponto))
        return false;
    // The old points are deleted; the line's first part gives the new ones, each stored as an
    // offset from the current position.
    Pontos.Clear();
    const TGISPosicaoList& onda = *linha.Partes.ObterGISPosicaoList(0);
    for (int i = 0; i < onda.Count(); ++i)
        InserirPosicao(i, onda.ObterPosicao(i));
    // InserirPosicao leaves Limites alone, so the box is computed once here.
    CalcularLimites();
    return true;
}

void TGISTrajeto::AjustarAoRetangulo(const TGISRet& r)
{
    const TAjusteAoRetangulo ajuste(Limites, r);
    if (!ajuste.Valido())
        return;
    // Computed first, so that a failure leaves every point as it was. Tied
    // points stay where their object is.
    std::vector<TGISPosicao> novos;
    novos.reserve(size_t(Pontos.Count()));
    for (const TGISPontoTrajeto* p : Pontos)
        novos.push_back(p->Acompanhando ? p->Deslocamento : ajuste(p->Deslocamento));
    for (int i = 0; i < Pontos.Count(); ++i)
        Pontos.ObterPonto(i)->Deslocamento = novos[size_t(i)];
}

void TGISTrajeto::AjustarCentro()
{
    // A box with no height or no width is left alone; the differences are taken in 64 bits.
    if (Limites.Canto2.Lat - int64_t(Limites.Canto1.Lat) <= 0
        || Limites.Canto2.Long - int64_t(Limites.Canto1.Long) <= 0)
        return;
    const TGISPosicao c = Centro(Limites);
    // Each offset gets position minus centre, then the anchor moves to the centre: with
    // orientation zero, anchor (0,0) and centre (10,20), offsets shift by (-10,-20) and world
    // positions stay put.
    const TGISPosicao delta = Subtrair(m_posicao, c);
    std::vector<TGISPosicao> novos;
    novos.reserve(size_t(Pontos.Count()));
    for (const TGISPontoTrajeto* p : Pontos)
        novos.push_back(Somar(p->Deslocamento, delta));
    for (int i = 0; i < Pontos.Count(); ++i)
        Pontos.ObterPonto(i)->Deslocamento = novos[size_t(i)];
    // AtribuirPosicao also recomputes Limites from the moved anchor.
    AtribuirPosicao(c);
}
