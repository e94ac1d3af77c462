#pragma once
// The demonstration basin: a project over the real Otto-coded reaches of the
// Carinhanha basin, with databases of invented stations, written into a
// program folder ("Dados/Demo.fxh", "Dados/Hidrografia.shp" and its
// companions, "db/*.mdb", the register's basin map "db/mapa_total.bmp" with
// its world file, "CamposSHP.cfg", the station pictures and a README).
#include <QString>

// The edition of the demo's content, written to "Dados/Demo.versao": `make run`
// writes the demo again only when it differs (or the register's demo script
// changed), so that work done in the demo is not lost to every rebuild. Raise
// it whenever the generator writes something different.
constexpr int kVersaoDemo = 4;

// `pastaPrograma`: the folder the program runs from; `pastaCarinhanha`: the
// folder holding trechos.shp/.dbf/.shx of the basin; `scriptCadastro`: a SQL
// script (UTF-8) whose statements seed the register of water users before the
// generator's own uses (none when empty); `mapaCadastro`: the basin map of the
// register's map view (a picture with its world file, same name with the
// extension ".bpw", beside it), copied into "db/" beside the register, where
// the register looks for it (none when empty). Throws Exception.
void GerarDemo(const QString& pastaPrograma, const QString& pastaCarinhanha,
               const QString& scriptCadastro = QString(), const QString& mapaCadastro = QString());
