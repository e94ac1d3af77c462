/*
 * Each name is an inline const QString, so every translation unit that includes this header shares
 * one object, and one value serves both for writing the XML and for looking it up again. Several
 * names carry accented letters, which only an encoding that covers them, such as the Latin-1 these
 * texts use, can hold. CABECALHO_XML repeats the declaration text, and RODAPE_XML is empty.
 */
#pragma once
// Tag and attribute names of the map's XML (layer files and tree nodes), and
// the fixed pieces of the XML texts the suite writes in Latin-1.
#include "merrowin/Texto.h"

#include <QString>

inline const QString _ANGULO_INICIAL_ = QStringLiteral("AnguloInicial");
inline const QString _ANGULO_FINAL_ = QStringLiteral("AnguloFinal");
inline const QString _COR_ = QStringLiteral("Cor");
inline const QString _COR_PREENCHIMENTO_ = QStringLiteral("CorPreenchimento");
inline const QString _ESTILO_ = QStringLiteral("Estilo");
inline const QString _ESTILO_PREENCHIMENTO_ = QStringLiteral("EstiloPreenchimento");
inline const QString _ESPESSURA_ = QStringLiteral("Espessura");
// The text is spelled "Datahora" with a lowercase h; use it exactly as written here rather than
// retyping it.
inline const QString _DATAHORA_ = QStringLiteral("Datahora");
inline const QString _FORMA_ = QStringLiteral("Forma");
// _IDENTIFICADORES_ names the element that ObterIdentificacao reads the identification lines from.
inline const QString _IDENTIFICADOR_ = QStringLiteral("Identificador");
inline const QString _IDENTIFICADORES_ = QStringLiteral("Identificadores");
inline const QString _INFORMACAO_ = QStringLiteral("Informação");
inline const QString _INFORMACOES_ = QStringLiteral("Informações");
inline const QString _LATITUDE_ = QStringLiteral("Latitude");
inline const QString _LINK_ = QStringLiteral("Link");
inline const QString _LONGITUDE_ = QStringLiteral("Longitude");
inline const QString _LETRA_ = QStringLiteral("Letra");
inline const QString _NOME_ = QStringLiteral("Nome");
// The constant's name says NOME_FONTE, but the attribute text is just "Fonte".
inline const QString _NOME_FONTE_ = QStringLiteral("Fonte");
inline const QString _ORIENTACAO_ = QStringLiteral("Orientação");
inline const QString _PONTO_ = QStringLiteral("Ponto");
inline const QString _PONTOS_ = QStringLiteral("Pontos");
inline const QString _POSICAO_ = QStringLiteral("Posição");
inline const QString _PRONTIFICACAO_ = QStringLiteral("Prontificação");
inline const QString _RAIO_INTERNO_ = QStringLiteral("RaioInterno");
inline const QString _RAIO_EXTERNO_ = QStringLiteral("RaioExterno");
inline const QString _RAIO_INTERNO_Y_ = QStringLiteral("RaioInternoY");
inline const QString _RAIO_EXTERNO_Y_ = QStringLiteral("RaioExternoY");
// Rótulo and Valor make up each identification line as Rótulo=Valor, the form
// TTreeNodeXML::Identifica compares.
inline const QString _ROTULO_ = QStringLiteral("Rótulo");
inline const QString _SEQUENCIA_ = QStringLiteral("Sequência");
inline const QString _SIMBOLO_ = QStringLiteral("Símbolo");
inline const QString _TIPO_ = QStringLiteral("Tipo");
inline const QString _VALOR_ = QStringLiteral("Valor");
inline const QString _VELOCIDADE_ = QStringLiteral("Velocidade");
inline const QString _ABSOLUTO_ = QStringLiteral("Absoluto");
inline const QString _OPERANTE_ = QStringLiteral("Operante");
inline const QString _RELATIVO_ = QStringLiteral("Relativo");

// Line break of the XML texts (CR LF).
inline const QString PULALINHA = QStringLiteral("\r\n");
// The declaration of a Latin-1 XML text.
inline const QString CABECALHOXML = QString::fromLatin1(CabecalhoXMLLatin1());
// It is defined after CABECALHOXML in the same header, so it copies the declaration text that is
// already built.
inline const QString CABECALHO_XML = CABECALHOXML;
// It is an empty string, so appending it adds nothing.
inline const QString RODAPE_XML;
