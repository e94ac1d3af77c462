/* A CAD import plug-in for the tests. It reads a small text drawing, one
 * element per line, numbers with a point:
 *
 *   TDW                                  first line, else "not my format"
 *   P norte leste cor                    point
 *   L cor largura estilo n1 l1 n2 l2 ... line
 *   A cor corPincel largura estilo estiloPincel n1 l1 ...   area (open)
 *   C norte leste raioInt raioExt azIni azFim               circular area
 *   I n1 l1 n2 l2 [arquivo]              picture (name relative to the drawing)
 *   K tipo                               a record of any other kind
 *   # ...                                comment
 *
 * Any other line ends the import with 0 after the elements before it were
 * delivered. Built several times:
 *   PLUGIN_UTM           exports iConfigurarNaDLL returning 0 (grid values)
 *   PLUGIN_RECUSA        iInicializar returns 0
 *   PLUGIN_SEM_IMPORTAR  does not export iImportar
 *   (none)               degrees, no iConfigurarNaDLL
 */
#define _GNU_SOURCE
#include "telvarn/PluginDGN.h"

#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTAR __attribute__((visibility("default")))
#define MAX_PONTOS 256
#define MAX_LINHA 4096

#if defined(PLUGIN_UTM)
static char FILTRO[] = "Desenho UTM de teste (*.tdu)|*.tdu";
#elif defined(PLUGIN_RECUSA)
static char FILTRO[] = "Desenho recusado (*.tdr)|*.tdr";
#elif defined(PLUGIN_SEM_IMPORTAR)
static char FILTRO[] = "Desenho sem importador (*.tdx)|*.tdx";
#else
/* Latin-1 text: "à mão". */
static char FILTRO[] = "Desenho \xE0 m\xE3o (*.tdw;*.tdg)|*.tdw;*.tdg";
#endif

static locale_t localeC;

/* Loading runs this at once, before any export is looked up: with
 * TELVARN_PLUGIN_CARGAS set, the library's path is appended to that file,
 * so a test sees every library whose code ran. */
__attribute__((constructor)) static void Carregado(void)
{
    const char* registro = getenv("TELVARN_PLUGIN_CARGAS");
    Dl_info info;
    if (!registro || !dladdr((void*)&Carregado, &info) || !info.dli_fname)
        return;
    FILE* f = fopen(registro, "a");
    if (f) {
        fprintf(f, "%s\n", info.dli_fname);
        fclose(f);
    }
}

EXPORTAR int32_t iInicializar(void)
{
#ifdef PLUGIN_RECUSA
    return 0;
#else
    localeC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return localeC != (locale_t)0;
#endif
}

EXPORTAR int32_t iFinalizar(void)
{
    if (localeC) {
        freelocale(localeC);
        localeC = (locale_t)0;
    }
    return 1;
}

EXPORTAR int32_t iObterFiltroArquivos(char** filtro)
{
    *filtro = FILTRO;
    return 1;
}

#ifdef PLUGIN_UTM
EXPORTAR int32_t iConfigurarNaDLL(void) { return 0; }
#endif

#ifndef PLUGIN_SEM_IMPORTAR

/* Reads up to `max` numbers from *texto; returns how many. */
static int LerNumeros(char** texto, double* valores, int max)
{
    int n = 0;
    while (n < max) {
        char* fim = NULL;
        double v = strtod_l(*texto, &fim, localeC);
        if (fim == *texto)
            break;
        valores[n++] = v;
        *texto = fim;
    }
    return n;
}

static void CaminhoRelativo(const char* desenho, const char* nome, char* saida, size_t tamanho)
{
    const char* barra = strrchr(desenho, '/');
    if (nome[0] == '/' || !barra)
        snprintf(saida, tamanho, "%s", nome);
    else
        snprintf(saida, tamanho, "%.*s/%s", (int)(barra - desenho), desenho, nome);
}

EXPORTAR int32_t iImportar(const char* arquivo, TPluginCallBack callBack, void* contexto)
{
    FILE* f = fopen(arquivo, "rb");
    if (!f)
        return 0;
    char linha[MAX_LINHA];
    int32_t resultado = 0;
    if (!fgets(linha, sizeof linha, f) || strncmp(linha, "TDW", 3) != 0)
        goto fim;
    static double v[2 * MAX_PONTOS + 8];
    static TPluginCoordenada pontos[MAX_PONTOS];
    while (fgets(linha, sizeof linha, f)) {
        linha[strcspn(linha, "\r\n")] = '\0';
        char* resto = linha + 1;
        switch (linha[0]) {
        case '\0':
        case '#':
            break;
        case 'P': {
            TPluginPonto p;
            memset(&p, 0, sizeof p);
            if (LerNumeros(&resto, v, 3) != 3)
                goto fim;
            p.Posicao.Norte = v[0];
            p.Posicao.Leste = v[1];
            p.Cor = (int32_t)v[2];
            callBack(PLUGIN_DGN_PONTO, &p, contexto);
            break;
        }
        case 'L': {
            TPluginLinha l;
            memset(&l, 0, sizeof l);
            int n = LerNumeros(&resto, v, 3 + 2 * MAX_PONTOS);
            if (n < 3 || (n - 3) % 2 != 0)
                goto fim;
            l.CorCaneta = (int32_t)v[0];
            l.LarguraCaneta = (uint8_t)v[1];
            l.EstiloCaneta = (uint8_t)v[2];
            l.NumeroPontos = (n - 3) / 2;
            for (int i = 0; i < l.NumeroPontos; ++i) {
                pontos[i].Norte = v[3 + 2 * i];
                pontos[i].Leste = v[4 + 2 * i];
            }
            l.Pontos = pontos;
            callBack(PLUGIN_DGN_LINHA, &l, contexto);
            break;
        }
        case 'A': {
            TPluginArea a;
            memset(&a, 0, sizeof a);
            int n = LerNumeros(&resto, v, 5 + 2 * MAX_PONTOS);
            if (n < 5 || (n - 5) % 2 != 0)
                goto fim;
            a.CorCaneta = (int32_t)v[0];
            a.CorPincel = (int32_t)v[1];
            a.LarguraCaneta = (uint8_t)v[2];
            a.EstiloCaneta = (uint8_t)v[3];
            a.EstiloPincel = (uint8_t)v[4];
            a.NumeroPontos = (n - 5) / 2;
            for (int i = 0; i < a.NumeroPontos; ++i) {
                pontos[i].Norte = v[5 + 2 * i];
                pontos[i].Leste = v[6 + 2 * i];
            }
            a.Pontos = pontos;
            callBack(PLUGIN_DGN_AREA, &a, contexto);
            break;
        }
        case 'C': {
            TPluginAreaCircular c;
            memset(&c, 0, sizeof c);
            if (LerNumeros(&resto, v, 6) != 6)
                goto fim;
            c.Centro.Norte = v[0];
            c.Centro.Leste = v[1];
            c.RaioInterno = (float)v[2];
            c.RaioExterno = (float)v[3];
            c.AzimuteInicial = (float)v[4];
            c.AzimuteFinal = (float)v[5];
            callBack(PLUGIN_DGN_AREA_CIRCULAR, &c, contexto);
            break;
        }
        case 'I': {
            TPluginImagem im;
            char caminho[MAX_LINHA + 256];
            memset(&im, 0, sizeof im);
            if (LerNumeros(&resto, v, 4) != 4)
                goto fim;
            im.Canto1.Norte = v[0];
            im.Canto1.Leste = v[1];
            im.Canto2.Norte = v[2];
            im.Canto2.Leste = v[3];
            while (*resto == ' ')
                ++resto;
            if (*resto) {
                CaminhoRelativo(arquivo, resto, caminho, sizeof caminho);
                im.Arquivo = caminho;
            }
            callBack(PLUGIN_DGN_IMAGEM, &im, contexto);
            break;
        }
        case 'K': {
            static const unsigned char qualquer[64];
            if (LerNumeros(&resto, v, 1) != 1)
                goto fim;
            callBack((uint16_t)v[0], qualquer, contexto);
            break;
        }
        default:
            goto fim;
        }
    }
    resultado = 1;
fim:
    fclose(f);
    return resultado;
}

#endif
