#pragma once
// Conversion between geographic coordinates on a reference ellipsoid and the
// Universal Transverse Mercator grid (zone number, latitude band letter,
// easting and northing in metres): series expansions of the transverse
// Mercator projection, scale factor 0.9996, false easting 500000 m and false
// northing 10000000 m in the southern hemisphere.
//
// The ellipsoid is chosen by its number (1..29) in the table `elipsoide`;
// number 29 is WGS-84. A number outside the table raises Exception.
#include <QString>

struct RecElipsoide {
    int Codigo = 0;             // row number
    QString Nome;
    double SemiEixoMaior = 0;   // a, metres
    double SemiEixoMenor = 0;   // b, metres
    double Excentricidade2 = 0; // first eccentricity squared
};

inline constexpr int ELIPSOIDE_PRIMEIRO = 1;
inline constexpr int ELIPSOIDE_ULTIMO = 29;
inline constexpr int ELIPSOIDE_WGS84 = 29;

// The table of reference ellipsoids, indexed 1..29. Indexing outside the
// table raises Exception.
class TTabelaElipsoides {
public:
    const RecElipsoide& operator[](int numero) const;
    static constexpr int Low() { return ELIPSOIDE_PRIMEIRO; }
    static constexpr int High() { return ELIPSOIDE_ULTIMO; }
    static bool Valido(int numero) { return numero >= Low() && numero <= High(); }
};
extern const TTabelaElipsoides elipsoide;

// Geographic (degrees) to UTM. `zona` receives the zone number followed by
// the band letter ("23K").
void ConverteLatLong_para_GradeUTM(double latitude, double longitude, double& norte,
                                   double& leste, QString& zona, int numElipsoide);

// UTM to geographic (degrees), in the zone given by its text (zone number
// followed by the band letter; a letter before "N" means the southern
// hemisphere). The text is trimmed first; a zone number that is not an
// integer raises EConvertError.
void ConverteGradeUTM_para_LatLong(double norte, double leste, const QString& zona,
                                   double& latitude, double& longitude, int numElipsoide);

// Latitude band letter: C..X in bands of 8 degrees (X covers 72..84),
// Z outside -80..84.
QString AtribuiLetraParaUTM(double latitude);
