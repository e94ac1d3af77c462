/*
 * Imports drawings through shared-library plug-ins loaded at run time. AtualizarPlugins checks
 * each *.so of an absolute plug-in folder for its owner and write permissions, loads it, resolves
 * its entry points and registers one read-only handler per plug-in under the plug-in's filter. Ler
 * picks the first loaded plug-in whose filter lists the file's extension, may ask for UTM
 * settings, and calls the plug-in's import function with a C callback. Each record reported
 * through that callback becomes a point, line, area, circular area or image added to Lista. An
 * exception raised in the callback is held in m_erro and rethrown by Ler once the plug-in returns.
 */
#include "telvarn/ReconheceArquivoDGN.h"

#include "merrowin/Conversao_UTM_LL.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "telvarn/ConfigurarDGN.h"
#include "telvarn/GISElementos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Message of every refusal in Ler: no plug-in for the extension, no import entry point, or an
// import that returned 0.
const QString FORMATO_INVALIDO = QStringLiteral("Arquivo em Formato Inválido!!");

// A loaded plug-in library.
struct TPlugin {
    QString Nome;     // file name, without folder
    QString Filtro;   // "Description (*.a;*.b)|*.a;*.b"
    // Owned through a pointer, so moving a TPlugin into the vector keeps the QLibrary at one
    // address.
    std::unique_ptr<QLibrary> Biblioteca;
    // Set only after iInicializar succeeded, so Liberar calls iFinalizar only for plug-ins that
    // were initialised.
    TPluginFinalizar Finalizar = nullptr;
};

std::vector<TPlugin>& ListaDePlugins()
{
    // A function-local static is built on the first call. Any static object that calls this in its
    // constructor is therefore destroyed before the list.
    static std::vector<TPlugin> plugins;
    return plugins;
}

// The extensions (lower case, without dot) of the masks after the filter's
// first bar: "Desc|*.a;*.B" -> {"a", "b"}.
QStringList ExtensoesDoFiltro(const QString& filtro)
{
    QStringList extensoes;
    // Only the text after the first bar is read, so masks inside the description are ignored. A
    // filter without a bar yields no extension. For example, "Desenho|*.dgn; *.DXF" splits into
    // "*.dgn" and " *.DXF" and gives {"dgn", "dxf"}.
    const int barra = filtro.indexOf(QLatin1Char('|'));
    if (barra < 0)
        return extensoes;
    for (const QString& mascara : filtro.mid(barra + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int ponto = mascara.lastIndexOf(QLatin1Char('.'));
        // A mask with no dot, such as "*", contributes nothing.
        if (ponto >= 0)
            extensoes << mascara.mid(ponto + 1).trimmed().toLower();
    }
    return extensoes;
}

// Code is loaded only from files that no one but the user and root can
// change: why `caminho` (its symlinks resolved) fails that, or an empty text.
// A folder someone else may write lets them drop or swap a library in it,
// except a sticky one (such as /tmp) on the way to ours, where they can
// neither remove nor rename what is not theirs.
QString MotivoInseguro(const QString& caminho, bool caminhoAcima)
{
    struct stat st {};
    // stat follows symlinks, so the checks apply to the target file. A failure gives errno's text
    // as the reason.
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return QStringLiteral("\"%1\" não pode ser examinado: %2")
            .arg(caminho, QString::fromLocal8Bit(std::strerror(errno)));
    // A file passes the owner check when it belongs to the effective user or to root.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("\"%1\" pertence a outro usuário").arg(caminho);
    // The sticky-bit exception applies only to folders above the one being checked (caminhoAcima).
    // It never applies to the plug-in folder or to a library itself.
    const bool pastaProtegida = caminhoAcima && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    // Group or other write permission refuses the path unless the sticky exception applies.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !pastaProtegida)
        return QStringLiteral("\"%1\" pode ser alterado por outros usuários").arg(caminho);
    return QString();
}

// The same for a folder (symlinks resolved) and every folder above it.
QString MotivoPastaInsegura(const QString& pasta)
{
    const QString real = QFileInfo(pasta).canonicalFilePath();
    if (real.isEmpty())
        return QStringLiteral("\"%1\" não existe").arg(pasta);
    QString motivo = MotivoInseguro(real, false);
    // Climbs one parent at a time until a reason is found or the root has been checked. For
    // "/opt/gis/plugins" it checks the folder itself as not above, then /opt/gis, /opt and / as
    // above.
    for (QDir acima(real); motivo.isEmpty() && !acima.isRoot();) {
        // QFileInfo(...).path() strips the last component, giving the parent of the current
        // folder.
        acima.setPath(QFileInfo(acima.path()).path());
        motivo = MotivoInseguro(acima.path(), true);
    }
    return motivo;
}

// The library behind a name of the plug-in folder (symlinks resolved), or
// an empty text with the reason of its refusal.
QString BibliotecaSegura(const QFileInfo& info, QString& motivo)
{
    // An unresolvable name, such as a broken symlink, yields an empty canonical path and is
    // refused.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        motivo = QStringLiteral("\"%1\" não existe").arg(info.filePath());
        return QString();
    }
    // Only the resolved file is checked here. The plug-in folder itself was already checked by
    // AtualizarPlugins.
    motivo = MotivoInseguro(real, false);
    // A library reached through a symlink answers for its own folder too.
    if (motivo.isEmpty() && info.isSymLink())
        motivo = MotivoPastaInsegura(QFileInfo(real).path());
    // The resolved path is returned so that QLibrary loads the very file that was checked, not the
    // name found in the folder.
    return motivo.isEmpty() ? real : QString();
}

void Liberar(TPlugin& plugin)
{
    // iFinalizar runs before unload, while the plug-in's code is still mapped.
    if (plugin.Finalizar)
        plugin.Finalizar();
    plugin.Biblioteca->unload();
}

}  // namespace

// The callback handed to the plug-ins. No exception may cross the plug-in's
// C code: the first error is kept for Ler, and later elements are skipped.
struct ChamadaDoPlugin {
    // Returns 1 on every path. Once m_erro holds an error, later records return at once without
    // being read.
    static int32_t Chamar(uint16_t tipo, const void* registro, void* contexto) noexcept
    {
        // contexto is the handler pointer that Ler passes to iImportar.
        auto* tratador = static_cast<TTratadorDeArquivosDGN*>(contexto);
        if (!tratador || tratador->m_erro)
            return 1;
        try {
            tratador->CallBack(tipo, registro);
        } catch (...) {
            tratador->m_erro = std::current_exception();
        }
        return 1;
    }
};

extern "C" {
// A free function with C linkage, suitable as the plug-in's callback pointer; it only forwards to
// ChamadaDoPlugin::Chamar.
static int32_t ChamadaDoPluginC(uint16_t tipo, const void* registro, void* contexto)
{
    return ChamadaDoPlugin::Chamar(tipo, registro, contexto);
}
}

TTratadorDeArquivosDGN::TTratadorDeArquivosDGN(TGISObjetoList* lista) : TGISTratadorDeArquivo(lista) {}

// Accepts any file; the plug-in is chosen in Ler by the file's extension.
bool TTratadorDeArquivosDGN::Reconhece(QIODevice&) { return true; }

// Saving does nothing: the handlers are registered without a save filter.
void TTratadorDeArquivosDGN::Gravar(const QString&) {}

TGISPosicao TTratadorDeArquivosDGN::ConvertePonto(double norte, double leste) const
{
    // Non-finite coordinates are refused before conversion, so that RoundInt never receives NaN or
    // infinity.
    if (!std::isfinite(norte) || !std::isfinite(leste))
        throw EMathError(QStringLiteral("Coordenada inválida no desenho."));
    double latitude = norte, longitude = leste;
    // Without UTM, north and east are taken as latitude and longitude in degrees. With UTM, they
    // are scaled by Fator and converted with the zone and ellipsoid chosen in the dialog.
    if (UTM)
        ConverteGradeUTM_para_LatLong(norte * Fator, leste * Fator, Zona, latitude, longitude, Elipsoide);
    // Degrees become whole arc-seconds: 12.5 degrees gives 45000. The product is formed in long
    // double before rounding.
    return GISPosicao(RoundInt(static_cast<long double>(latitude) * 3600),
                      RoundInt(static_cast<long double>(longitude) * 3600));
}

namespace {

template <class T>
const T* Registro(const void* registro)
{
    // A null record for a known type throws. The callback catches this into m_erro, and Ler
    // rethrows it.
    if (!registro)
        throw EConvertError(QStringLiteral("Elemento do desenho sem registro."));
    return static_cast<const T*>(registro);
}

// The vertices of a line or area record.
void VerificarVertices(int32_t numero, const TPluginCoordenada* pontos)
{
    // A negative count, or a positive count with no array, is refused. Zero vertices with a null
    // array are accepted and give an empty part.
    if (numero < 0 || (numero > 0 && !pontos))
        throw EConvertError(QStringLiteral("Elemento do desenho com vértices inválidos."));
}

}  // namespace

TGISObjeto* TTratadorDeArquivosDGN::LerPonto(const TPluginPonto* registro) const
{
    // The unique_ptr frees the object if ConvertePonto throws; ownership passes to the caller by
    // release.
    auto ponto = std::make_unique<TGISPonto>();
    ponto->AtribuirPosicao(ConvertePonto(registro->Posicao.Norte, registro->Posicao.Leste));
    ponto->AtribuirCor(registro->Cor);
    // Points from a drawing are always drawn as circles.
    ponto->Forma = gisCirculo;
    return ponto.release();
}

TGISObjeto* TTratadorDeArquivosDGN::LerLinha(const TPluginLinha* registro) const
{
    VerificarVertices(registro->NumeroPontos, registro->Pontos);
    auto linha = std::make_unique<TGISLinha>();
    auto parte = std::make_unique<TGISPosicaoList>();
    for (int32_t i = 0; i < registro->NumeroPontos; ++i)
        parte->Add(ConvertePonto(registro->Pontos[i].Norte, registro->Pontos[i].Leste));
    linha->Partes.Add(parte.release());
    linha->Pen.Cor = registro->CorCaneta;
    linha->Pen.Largura = registro->LarguraCaneta;
    linha->Pen.Estilo = registro->EstiloCaneta;
    linha->CalcularLimites();
    return linha.release();
}

TGISObjeto* TTratadorDeArquivosDGN::LerArea(const TPluginArea* registro) const
{
    VerificarVertices(registro->NumeroPontos, registro->Pontos);
    auto area = std::make_unique<TGISArea>();
    auto parte = std::make_unique<TGISPosicaoList>();
    for (int32_t i = 0; i < registro->NumeroPontos; ++i)
        parte->Add(ConvertePonto(registro->Pontos[i].Norte, registro->Pontos[i].Leste));
    // The first vertex is appended again to close the ring: A, B, C becomes A, B, C, A. An empty
    // list stays empty.
    if (!parte->isEmpty())
        parte->Add(parte->First());
    area->Partes.Add(parte.release());
    area->Pen.Cor = registro->CorCaneta;
    area->Pen.Largura = registro->LarguraCaneta;
    area->Pen.Estilo = registro->EstiloCaneta;
    area->Brush.Cor = registro->CorPincel;
    area->Brush.Estilo = registro->EstiloPincel;
    area->CalcularLimites();
    return area.release();
}

TGISObjeto* TTratadorDeArquivosDGN::LerAreaCircular(const TPluginAreaCircular* registro) const
{
    // Radii and azimuths come as floats straight from the plug-in. Any NaN or infinity among them
    // is refused before the object is built.
    const float valores[] = {registro->RaioInterno, registro->RaioExterno, registro->AzimuteInicial,
                             registro->AzimuteFinal};
    for (float v : valores)
        if (!std::isfinite(v))
            throw EMathError(QStringLiteral("Área circular com raio ou azimute inválido no desenho."));
    auto area = std::make_unique<TGISAreaCircular>();
    area->AtribuirPosicao(ConvertePonto(registro->Centro.Norte, registro->Centro.Leste));
    area->RaioInterno = registro->RaioInterno;
    area->RaioExterno = registro->RaioExterno;
    area->AtribuirAzimuteInicial(registro->AzimuteInicial);
    area->AtribuirAzimuteFinal(registro->AzimuteFinal);
    return area.release();
}

TGISObjeto* TTratadorDeArquivosDGN::LerImagem(const TPluginImagem* registro) const
{
    auto imagem = std::make_unique<TGISImagem>();
    const TPluginCoordenada& c1 = registro->Canto1;
    const TPluginCoordenada& c2 = registro->Canto2;
    // All four coordinates at zero are taken to mean no corners were given. The image then gets an
    // empty rectangle instead of converted (0, 0) corners.
    if (c1.Norte == 0.0 && c1.Leste == 0.0 && c2.Norte == 0.0 && c2.Leste == 0.0)
        imagem->AtribuirArea(TGISRet{});
    else
        imagem->AtribuirArea(TGISRet{ConvertePonto(c1.Norte, c1.Leste), ConvertePonto(c2.Norte, c2.Leste)});
    // A null file name leaves the image without a picture. Otherwise the name is decoded with the
    // file-system encoding.
    if (registro->Arquivo)
        imagem->LerArquivo(QFile::decodeName(registro->Arquivo));
    return imagem.release();
}

int TTratadorDeArquivosDGN::CallBack(uint16_t tipo, const void* registro)
{
    std::unique_ptr<TGISObjeto> objeto;
    // Each known type becomes an owned object through its reader. Unknown types are skipped and
    // still reported as handled.
    switch (tipo) {
    case PLUGIN_DGN_PONTO:
        objeto.reset(LerPonto(Registro<TPluginPonto>(registro)));
        break;
    case PLUGIN_DGN_LINHA:
        objeto.reset(LerLinha(Registro<TPluginLinha>(registro)));
        break;
    case PLUGIN_DGN_AREA:
        objeto.reset(LerArea(Registro<TPluginArea>(registro)));
        break;
    case PLUGIN_DGN_AREA_CIRCULAR:
        objeto.reset(LerAreaCircular(Registro<TPluginAreaCircular>(registro)));
        break;
    case PLUGIN_DGN_IMAGEM:
        objeto.reset(LerImagem(Registro<TPluginImagem>(registro)));
        break;
    default:
        return 1;
    }
    // An object reaches Lista only once fully built. An exception in a reader leaves Lista
    // unchanged for that record.
    Lista->Add(objeto.release());
    return 1;
}

void TTratadorDeArquivosDGN::Ler(const QString& arquivo)
{
    // The first plug-in, in load order, with a mask of the file's extension.
    const QString extensao = QFileInfo(arquivo).suffix().toLower();
    // Plug-ins are in folder name order, so when two claim the same extension, the one whose file
    // name sorts first wins.
    const TPlugin* escolhido = nullptr;
    for (const TPlugin& plugin : ListaDePlugins())
        if (ExtensoesDoFiltro(plugin.Filtro).contains(extensao)) {
            escolhido = &plugin;
            break;
        }
    if (!escolhido)
        throw Exception(FORMATO_INVALIDO);
    // The entry point is resolved again at each import. AtualizarPlugins keeps only plug-ins that
    // export it.
    const auto importar = reinterpret_cast<TPluginImportar>(escolhido->Biblioteca->resolve("iImportar"));
    if (!importar)
        throw Exception(FORMATO_INVALIDO);
    const auto configurar =
        reinterpret_cast<TPluginConfigurarNaDLL>(escolhido->Biblioteca->resolve("iConfigurarNaDLL"));

    // UTM is on only when the plug-in exports iConfigurarNaDLL and it returns 0. The user then
    // picks zone, ellipsoid and factor. Cancelling the dialog ends the import with no error and
    // Lista untouched.
    UTM = configurar && configurar() == 0;
    if (UTM && !TfrmConfigurarDGN::Executar(arquivo, Zona, Elipsoide, Fator))
        return;

    // Cleared before the import, so that an error left from another call is not rethrown here.
    m_erro = nullptr;
    const QByteArray nome = QFile::encodeName(arquivo);
    // Limits are recomputed whenever records were added, even when an error follows, since those
    // objects stay in Lista.
    const int antes = Lista->Count();
    const int32_t resultado = importar(nome.constData(), &ChamadaDoPluginC, this);
    if (Lista->Count() != antes)
        Lista->CalcularLimites();
    if (m_erro) {
        // m_erro is cleared before rethrowing, so the handler starts clean for the next file.
        std::exception_ptr erro = m_erro;
        m_erro = nullptr;
        std::rethrow_exception(erro);
    }
    // A zero result with no callback error is taken as a file the plug-in rejected.
    if (resultado == 0)
        throw Exception(FORMATO_INVALIDO);
}

// ---------------------------------------------------------------------------
// Plug-in registry

QStringList TTratadorDeArquivosDGN::Plugins()
{
    QStringList nomes;
    // File names in load order.
    for (const TPlugin& plugin : ListaDePlugins())
        nomes << plugin.Nome;
    return nomes;
}

void TTratadorDeArquivosDGN::DescarregarPlugins()
{
    std::vector<TPlugin>& plugins = ListaDePlugins();
    // Each plug-in is finalised and unloaded before the list is cleared. Then the handler
    // registrations of this type are removed.
    for (TPlugin& plugin : plugins)
        Liberar(plugin);
    plugins.clear();
    TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorDeArquivosDGN>();
}

QStringList TTratadorDeArquivosDGN::AtualizarPlugins(const QString& pasta)
{
    // Code is loaded only from a folder named in full, never from wherever
    // the program happens to run, and only from one the user controls.
    if (pasta.isEmpty() || QDir::isRelativePath(pasta))
        throw EInOutError(
            QStringLiteral("A pasta de plug-ins \"%1\" não é um caminho absoluto.").arg(pasta));
    // The folder and all its parents are checked before the current plug-ins are dropped. A
    // refused folder therefore leaves the loaded set as it was.
    const QString motivoPasta = MotivoPastaInsegura(pasta);
    if (!motivoPasta.isEmpty())
        throw EInOutError(QStringLiteral("A pasta de plug-ins \"%1\" foi recusada: %2.").arg(pasta, motivoPasta));

    // Everything loaded before is finalised, unloaded and unregistered, so the list never mixes
    // two scans.
    DescarregarPlugins();

    QStringList recusas;
    const QDir dir(pasta);
    // Only readable files matching *.so, in name order. Symlinks are resolved and checked by
    // BibliotecaSegura.
    const QFileInfoList arquivos =
        dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : arquivos) {
        QString motivo;
        const QString biblioteca = BibliotecaSegura(info, motivo);
        // A refused library is reported both in the returned list and through qWarning, and the
        // scan goes on.
        if (biblioteca.isEmpty()) {
            recusas << QStringLiteral("O plug-in \"%1\" foi recusado: %2.").arg(info.filePath(), motivo);
            qWarning("%s", qUtf8Printable(recusas.last()));
            continue;
        }
        TPlugin plugin;
        plugin.Nome = info.fileName();
        plugin.Biblioteca = std::make_unique<QLibrary>(biblioteca);
        // A library that fails to load is skipped without an entry in the returned list.
        if (!plugin.Biblioteca->load())
            continue;
        const auto inicializar = reinterpret_cast<TPluginInicializar>(plugin.Biblioteca->resolve("iInicializar"));
        const auto finalizar = reinterpret_cast<TPluginFinalizar>(plugin.Biblioteca->resolve("iFinalizar"));
        const auto obterFiltro =
            reinterpret_cast<TPluginObterFiltroArquivos>(plugin.Biblioteca->resolve("iObterFiltroArquivos"));
        const auto importar = reinterpret_cast<TPluginImportar>(plugin.Biblioteca->resolve("iImportar"));
        // All four entry points must exist and iInicializar must return non-zero; it runs only
        // when all four resolved. On failure the library is unloaded without iFinalizar, since it
        // was never initialised.
        if (!inicializar || !finalizar || !obterFiltro || !importar || inicializar() == 0) {
            plugin.Biblioteca->unload();
            continue;
        }
        plugin.Finalizar = finalizar;
        char* filtro = nullptr;
        // The plug-in hands back its filter through an out pointer. A null filter makes the
        // plug-in be finalised and dropped.
        obterFiltro(&filtro);
        if (!filtro) {
            Liberar(plugin);
            continue;
        }
        // The filter is copied as Latin-1 text; the plug-in's buffer is not kept.
        plugin.Filtro = QString::fromLatin1(filtro);
        // If registration throws, this plug-in is finalised and unloaded and the exception goes
        // up. Plug-ins loaded before it stay loaded and registered.
        try {
            // Read-only: the type is not offered for saving.
            TGISObjetoList::RegistrarTratadorDeArquivo<TTratadorDeArquivosDGN>(plugin.Nome, plugin.Filtro,
                                                                                QString());
        } catch (...) {
            Liberar(plugin);
            throw;
        }
        // Moved into the list only after registration, so every entry is loaded, initialised and
        // registered.
        ListaDePlugins().push_back(std::move(plugin));
    }
    return recusas;
}

// ---------------------------------------------------------------------------
// The plug-ins stay loaded until the library is unloaded.

namespace {
struct RegistroPlugins {
    // The handler registry and the plug-in list are made first, so they
    // outlive this object.
    RegistroPlugins()
    {
        // Called here only for its side effect of creating the registry and the list before this
        // object.
        TGISObjetoList::RemoverRegistroTratadorDeArquivo<TTratadorDeArquivosDGN>();
        ListaDePlugins();
    }
    // On unload every plug-in still in the list is finalised and unloaded.
    ~RegistroPlugins() { TTratadorDeArquivosDGN::DescarregarPlugins(); }
};
const RegistroPlugins registroPlugins;
}  // namespace
