/* The contract between the map component and the CAD import plug-ins.
 *
 * A plug-in is a shared library ("*.so") exporting, by name and with C
 * linkage, the functions typed below. The map loads a library only when it
 * exports iInicializar, iFinalizar, iObterFiltroArquivos and iImportar;
 * iConfigurarNaDLL is optional.
 *
 *   iInicializar()              0: the library is released and not used.
 *   iFinalizar()                called once before the library is released.
 *   iObterFiltroArquivos(&p)    stores in p a NUL-terminated Latin-1 filter
 *                               "Description (*.ext)|*.ext" (masks may be
 *                               separated by ';'); the text stays owned by
 *                               the plug-in.
 *   iImportar(nome, cb, ctx)    nome is the drawing's file name in the local
 *                               8-bit encoding; the plug-in calls cb(kind,
 *                               &record, ctx) once per element before it
 *                               returns; 0 means "not my format".
 *   iConfigurarNaDLL()          absent or non-zero: coordinates are degrees
 *                               (latitude, longitude); 0: they are UTM grid
 *                               values (northing, easting) that the map
 *                               converts with its own zone settings.
 *
 * Records are read during the callback only; the plug-in owns their memory.
 * The layouts are those of x86-64 with natural alignment.
 */
#ifndef TELVARN_PLUGINDGN_H
#define TELVARN_PLUGINDGN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Element kinds handed to the callback; any other kind is ignored. */
enum {
    PLUGIN_DGN_PONTO = 1,
    PLUGIN_DGN_LINHA = 2,
    PLUGIN_DGN_AREA = 3,
    PLUGIN_DGN_AREA_CIRCULAR = 4,
    PLUGIN_DGN_IMAGEM = 5
};

/* North then east: latitude and longitude in degrees, or northing and
 * easting in the plug-in's grid unit. */
typedef struct TPluginCoordenada {
    double Norte;
    double Leste;
} TPluginCoordenada;

typedef struct TPluginPonto {
    TPluginCoordenada Posicao;
    int32_t Cor; /* colour value, low byte red */
} TPluginPonto;

typedef struct TPluginLinha {
    int32_t NumeroPontos;
    const TPluginCoordenada* Pontos;
    int32_t CorCaneta;
    uint8_t LarguraCaneta; /* pixels */
    uint8_t EstiloCaneta;  /* 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear */
    uint8_t Reservado[2];
} TPluginLinha;

typedef struct TPluginArea {
    int32_t NumeroPontos;
    const TPluginCoordenada* Pontos; /* the outline, not closed */
    int32_t CorCaneta;
    int32_t CorPincel;
    uint8_t LarguraCaneta;
    uint8_t EstiloCaneta;
    uint8_t EstiloPincel; /* 0 solid, 1 clear, 2..7 hatches */
    uint8_t Reservado;
} TPluginArea;

typedef struct TPluginAreaCircular {
    TPluginCoordenada Centro;
    float RaioInterno; /* nautical miles */
    float RaioExterno;
    float AzimuteInicial; /* nautical degrees */
    float AzimuteFinal;
} TPluginAreaCircular;

typedef struct TPluginImagem {
    TPluginCoordenada Canto1;
    TPluginCoordenada Canto2; /* all four values 0.0: no rectangle */
    int32_t Reservado;
    const char* Arquivo; /* picture file name, or NULL */
} TPluginImagem;

typedef int32_t (*TPluginCallBack)(uint16_t tipo, const void* registro, void* contexto);

typedef int32_t (*TPluginInicializar)(void);
typedef int32_t (*TPluginFinalizar)(void);
typedef int32_t (*TPluginObterFiltroArquivos)(char** filtro);
typedef int32_t (*TPluginImportar)(const char* arquivo, TPluginCallBack callBack, void* contexto);
typedef int32_t (*TPluginConfigurarNaDLL)(void);

#ifdef __cplusplus
}
#define TELVARN_PLUGIN_ASSERT static_assert
#else
#define TELVARN_PLUGIN_ASSERT _Static_assert
#endif

TELVARN_PLUGIN_ASSERT(sizeof(TPluginCoordenada) == 16, "coordinate pair layout");
TELVARN_PLUGIN_ASSERT(sizeof(TPluginPonto) == 24, "point record layout");
TELVARN_PLUGIN_ASSERT(sizeof(TPluginLinha) == 24, "line record layout");
TELVARN_PLUGIN_ASSERT(sizeof(TPluginArea) == 32, "area record layout");
TELVARN_PLUGIN_ASSERT(sizeof(TPluginAreaCircular) == 32, "circular area record layout");
TELVARN_PLUGIN_ASSERT(sizeof(TPluginImagem) == 48, "picture record layout");

#undef TELVARN_PLUGIN_ASSERT

#endif
