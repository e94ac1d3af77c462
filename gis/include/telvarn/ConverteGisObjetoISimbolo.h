#pragma once
// Conversion between the symbols of a symbol table (font, picture and vector
// symbols) and map objects.
//
// A vector symbol is fitted into a world rectangle: its drawing plane (x to
// the right, y downward) is scaled uniformly and centred in the rectangle,
// one map object per element. A map object becomes a symbol in an unscaled
// drawing plane: the world position (Lat, Long) is the drawing point
// (Long, -Lat).
//
// Every result is new and belongs to the caller. A coordinate that leaves the
// 32-bit integers throws EMathError; a picture file that cannot be read
// fails as the receiving class's LerArquivo fails.
#include "telvarn/GISBase.h"

#include <memory>

class ISimbolo;

// The map object of a symbol (the rectangle serves vector symbols only, as
// given, without normalising):
//  * a font symbol: a TGISPonto of shape gisFonte with its font and letter;
//  * a picture symbol: a TGISImagem that reads the symbol's picture file;
//  * a vector symbol: the object of its only element, or a TGISComposto of
//    the elements' objects in element order;
//  * a vector symbol without elements, a composite symbol or no symbol:
//    nullptr.
std::unique_ptr<TGISObjeto> SimboloToGisObjeto(const ISimbolo* simbolo, const TGISRet& retangulo);

// A vector symbol replaces what the list holds by its elements' objects (its
// former objects are freed; when a conversion fails the list is left as it
// was); a font or picture symbol appends its object to the list; anything
// else leaves the list alone.
void SimboloToGisObjetoList(const ISimbolo* simbolo, TGISObjetoList& lista, const TGISRet& retangulo);

// The symbol of a map object: a picture symbol for a TGISImagem, a font
// symbol for a TGISPonto of shape gisFonte, otherwise a vector symbol with
// the elements of the object (none for no object, a composite or a point of
// shape gisSimbolo).
std::unique_ptr<ISimbolo> GisObjetoToSimbolo(const TGISObjeto* objeto);
