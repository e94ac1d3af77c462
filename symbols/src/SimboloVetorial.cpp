#include "sondrik/SimboloVetorial.h"
#include "merrowin/Excecoes.h"

TRect TPonto::Area() const { return TRect{}; }
QString TPonto::ObterXML() const { return QString(); }
void TPonto::Desenhar(QPainter&, const TRect&) {}
void TPonto::AtribuirXML(const TNoXML&) {}

TRect TTexto::Area() const { return TRect{}; }
QString TTexto::ObterXML() const { return QString(); }
void TTexto::Desenhar(QPainter&, const TRect&) {}
void TTexto::AtribuirXML(const TNoXML&) {}

TRect TSetor::Area() const { return TRect{}; }
QString TSetor::ObterXML() const { return QString(); }
void TSetor::Desenhar(QPainter&, const TRect&) {}
void TSetor::AtribuirXML(const TNoXML&) {}
QVector<TPoint> TSetor::ObterPontos(const TPoint&, double) const { return {}; }
TPoint TSetor::ObterPonto(const TPoint& centro, double, double) { return centro; }

int TListaPosicoes::Add(const TPoint& p) { m_pontos.push_back(p); return Count() - 1; }
void TListaPosicoes::Add(TListaPosicoes&) {}
void TListaPosicoes::Insert(int, const TPoint&) {}
void TListaPosicoes::AtribuirPosicao(int, const TPoint&) {}
TPoint TListaPosicoes::ObterPosicao(int i) const { return m_pontos.at(i); }
std::optional<TPoint> TListaPosicoes::Extract(const TPoint&) { return std::nullopt; }
int TListaPosicoes::Remove(const TPoint&) { return -1; }
void TListaPosicoes::Delete(int) {}
TPoint TListaPosicoes::First() const { return ObterPosicao(0); }
TPoint TListaPosicoes::Last() const { return ObterPosicao(Count() - 1); }
int TListaPosicoes::IndexOf(const TPoint&) const { return -1; }
void TListaPosicoes::VerificarIndice(int) const {}

TRect TPoligono::Area() const { return TRect{}; }
QString TPoligono::ObterXML() const { return QString(); }
void TPoligono::Desenhar(QPainter&, const TRect&) {}
void TPoligono::AtribuirXML(const TNoXML&) {}

void TListaElementosGraficos::DoChange() { if (OnChange) OnChange(); }
int TListaElementosGraficos::Add(IElementoGrafico* e) { m_itens.emplace_back(e); return Count() - 1; }
void TListaElementosGraficos::Add(TListaElementosGraficos&) {}
void TListaElementosGraficos::AddCopia(const TListaElementosGraficos&) {}
void TListaElementosGraficos::Insert(int, IElementoGrafico*) {}
IElementoGrafico* TListaElementosGraficos::Extract(IElementoGrafico*) { return nullptr; }
int TListaElementosGraficos::Remove(IElementoGrafico*) { return -1; }
void TListaElementosGraficos::Delete(int) {}
int TListaElementosGraficos::IndexOf(const IElementoGrafico*) const { return -1; }
IElementoGrafico* TListaElementosGraficos::First() const { return ObterElementoGrafico(0); }
IElementoGrafico* TListaElementosGraficos::Last() const { return ObterElementoGrafico(Count() - 1); }
IElementoGrafico* TListaElementosGraficos::ObterElementoGrafico(int i) const { return m_itens.at(i).get(); }
void TListaElementosGraficos::AtribuirElementoGrafico(int, IElementoGrafico*) {}
TRect TListaElementosGraficos::ObterArea() const { return TRect{}; }
void TListaElementosGraficos::VerificarIndice(int) const {}

void TSimboloVetorial::Desenhar(QPainter&, const QRect&) {}
void TSimboloVetorial::Assign(const ISimbolo&) {}
void TSimboloVetorial::LerArquivo(const QString&, const QString&) {}
void TSimboloVetorial::GravarArquivo(const QString&) {}
QString TSimboloVetorial::ObterTextoXML() const { return QString(); }
void TSimboloVetorial::Atualizar(const QString&) {}
IElementoGrafico* TSimboloVetorial::Criar(const TNoXML&) { return nullptr; }
TColor TSimboloVetorial::ObterCor() const { return 0; }
void TSimboloVetorial::AtribuirCor(TColor) {}
QString TSimboloVetorial::CaminhoCompleto() const { return NomeArquivo; }

void TTratadorDeSimboloVetorial::Ler(TLeitorTexto&, ISimbolo&) {}
void TTratadorDeSimboloVetorial::Gravar(TEscritorTexto&, const ISimbolo&) {}
