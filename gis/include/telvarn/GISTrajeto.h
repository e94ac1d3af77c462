#pragma once
// A trajectory: an open line of points, each with its own attributes, whose
// points may be tied to a tracked object (such a point is neither moved nor
// replaced nor rescaled, and its object's name is written beside it).
//
// The points keep their offsets in the trajectory's own frame, like the
// vertices of a line: relative to Posicao and turned by Orientacao (radians,
// counter-clockwise, longitude as x).
#include "telvarn/GISBase.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class QPainter;

// One point of a trajectory.
class TGISPontoTrajeto {
public:
    TGISPontoTrajeto() = default;
    virtual ~TGISPontoTrajeto() = default;
    TGISPontoTrajeto(const TGISPontoTrajeto&) = delete;
    TGISPontoTrajeto& operator=(const TGISPontoTrajeto&) = delete;

    TGISPosicao Deslocamento;    // offset in the trajectory's frame
    TInformacoes Informacoes;    // the point's attributes
    bool Acompanhando = false;   // tied to a tracked object or a fixed point
    QString ObjetoAcompanhado;   // name of the tracked object ("Ponto Fixo" for a fixed point)
};

// An owning list of trajectory points: Delete, Remove, Clear and replacing
// an item free the point, Extract does not. Indexed access outside the list
// throws EListError. A point can be held once only: adding a null point or
// one the list already holds throws EInvalidOperation, and then, as for an
// index error, the caller keeps the point.
class TGISPontosTrajeto {
public:
    TGISPontosTrajeto() = default;
    ~TGISPontosTrajeto();
    TGISPontosTrajeto(const TGISPontosTrajeto&) = delete;
    TGISPontosTrajeto& operator=(const TGISPontosTrajeto&) = delete;

    int Count() const { return int(m_pontos.size()); }
    bool isEmpty() const { return m_pontos.empty(); }

    TGISPontoTrajeto* ObterPonto(int indice) const;
    // Frees the point held at the index and takes `ponto`; the point already
    // held there is a no-op.
    void AtribuirPonto(int indice, TGISPontoTrajeto* ponto);
    TGISPontoTrajeto* operator[](int indice) const { return ObterPonto(indice); }

    // The list takes ownership.
    int Add(TGISPontoTrajeto* ponto);
    void Insert(int indice, TGISPontoTrajeto* ponto);
    // Frees the point at the index.
    void Delete(int indice);
    // Takes the point out without freeing it; nullptr when absent.
    TGISPontoTrajeto* Extract(TGISPontoTrajeto* ponto);
    // Frees the point; its former index, -1 when absent.
    int Remove(TGISPontoTrajeto* ponto);
    int IndexOf(const TGISPontoTrajeto* ponto) const;
    TGISPontoTrajeto* First() const;
    TGISPontoTrajeto* Last() const;
    void Clear();

    std::vector<TGISPontoTrajeto*>::const_iterator begin() const { return m_pontos.cbegin(); }
    std::vector<TGISPontoTrajeto*>::const_iterator end() const { return m_pontos.cend(); }

    // Appends every attribute name of every point that `campos` does not
    // hold yet (compared without case); the list is not cleared.
    void ObterCampos(QStringList& campos) const;

private:
    void VerificarIndice(int indice) const;
    void VerificarNovo(const TGISPontoTrajeto* ponto) const;
    std::vector<TGISPontoTrajeto*> m_pontos;
};

class TGISTrajeto : public TGISObjeto {
public:
    TGISTrajeto() = default;
    TGISObjeto* Criar() const override { return new TGISTrajeto; }

    // The base behaviour, then CalcularLimites.
    void AtribuirPosicao(const TGISPosicao& posicao) override;
    // The pen colour.
    void AtribuirCor(TColor cor) override { Pen.Cor = cor; }
    TColor ObterCor() const override { return Pen.Cor; }
    // Asks for a number of points as a line does (2 to 200, 0 gives up) and
    // builds the same wave through the point.
    bool ConfiguracaoPadrao(const TGISProjecao& projecao, const TPoint& ponto) override;
    // One open line through the points; then the name of every tied point's
    // object, centred under it.
    void Desenhar(QPainter& canvas, const TGISProjecao& projecao, bool selecionado) override;
    // Within ErroTelaLinha pixels of the line.
    bool Pertence(const TGISProjecao& projecao, const TPoint& ponto) const override;
    // Limites as last computed.
    TGISRet Area() const override { return Limites; }

    // World position of the point at the index. Throws EListError, and
    // EMathError when it leaves the integers.
    TGISPosicao ObterGISPosicao(int indice) const;
    TGISPontoTrajeto* ObterPonto(int indice) const { return Pontos.ObterPonto(indice); }
    // Moves the point to the world position; a tied point stays where it is.
    void AtribuirGISPosicao(int indice, const TGISPosicao& posicao);
    // The trajectory takes `ponto` in place of the point at the index (which
    // is freed) and returns true. When the point there is tied, it stays and
    // `ponto` is freed (false). The point already held there is a no-op
    // (true). Throws EListError for an index outside the list (the caller
    // keeps `ponto`).
    bool AtribuirPonto(int indice, TGISPontoTrajeto* ponto);
    // Inserts a new point at the world position.
    void InserirPosicao(int indice, const TGISPosicao& posicao);
    // Limites = the rectangle of every point's world position; (0, 0, 0, 0)
    // without points.
    void CalcularLimites();
    // The screen points of the points of `lista` placed in this trajectory's
    // frame.
    void AjustarPontos(const TGISProjecao& projecao, const TGISPontosTrajeto& lista,
                       QVector<TPoint>& pontos) const;
    void AjustarPontos(const TGISProjecao& projecao, QVector<TPoint>& pontos) const
    {
        AjustarPontos(projecao, Pontos, pontos);
    }
    // Maps the offsets of the untied points linearly from Limites onto r (r
    // with positive spans); along an axis on which Limites is flat they go
    // to r's centre. Limites is not refreshed.
    void AjustarAoRetangulo(const TGISRet& r);
    // Moves the anchor to the centre of Limites without moving the figure.
    void AjustarCentro();

    TGISPontosTrajeto Pontos;
    TGISRet Limites{};
};
