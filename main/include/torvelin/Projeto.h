#pragma once
// The open basin project: database paths, background layers read from the
// project file, the eleven point layers built from the databases, and the
// names of the saved arrangements. Files live in "Dados" beside the program;
// the project file (".fxh") and arrangement files ("mnt") are described in
// torvelin/ArquivoProjeto.h.
#include "halvium/Cores.h"
#include "torvelin/ArquivoProjeto.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QWidget;
class TGis;
class TGISCamada;
class TGISObjeto;
class TMontante;
class TForm2;
class TSeqList;
class TTabelaDeSimbolos;
class TdtmDAO;

// The point layers, in the order the project creates them.
enum TCamadaPonto {
    cpClimatologicas,   // "Est. Climatológicas"
    cpPluviometricas,   // "Est. Pluviométricas"
    cpFluviometricas,   // "Est. Fluviométricas"
    cpGasoduto,         // "Gasoduto"
    cpCanal,            // "Canal de Interligação"
    cpReservatorios,    // "Eixos Barráveis"
    cpCaptacoes,        // "Captações"
    cpPocos,            // "Poços"
    cpColetaSolo,       // "Coleta Solo"
    cpAmostraAgua,      // "Amostra Água"
    cpOutrosUsos,       // "Outros Usos"
    cpTotal
};

class TProjeto {
public:
    // Sets the process decimal separator to a point, as the program expects
    // while it starts.
    explicit TProjeto(QWidget* dono = nullptr);
    // Detaches the point layers from the map and frees them.
    ~TProjeto();
    TProjeto(const TProjeto&) = delete;
    TProjeto& operator=(const TProjeto&) = delete;

    QString CaminhoBanco, CaminhoBancoVimbrel, CaminhoBancoKestwin, CaminhoBancoDolmir;
    QList<TCarta> Cartas;
    // Layers of the project file that could not be used, written back as read.
    QList<TCamadaPreservada> CamadasPreservadas;
    TGis* Mapa = nullptr;  // not owned
    QStringList Arranjos;
    QString ArquivoProjeto;
    QWidget* Dono = nullptr;
    // The data module the layers are filled from (the program's dtmDAO when null).
    TdtmDAO* DAO = nullptr;
    // The tracer that may hold pointers into the map's layers: it is cleared
    // before any layer is freed.
    TMontante* Montante = nullptr;
    // The folder the project's relative paths are taken against
    // (QCoreApplication::applicationDirPath() by default).
    QString PastaPrograma;
    // The folder companion programs are started from: the running program's
    // own folder unless a test names another.
    QString PastaExecutaveis;
    QString PastaProgramas() const;
    // What the last reading of the project file left out, and why the file
    // could not be read at all (empty when it could).
    QStringList Avisos;
    QString ErroLeitura;
    // Shows an error of a command the project runs on its own (starting a
    // companion program); a message box by default.
    std::function<void(const QString&)> MostrarErro;

    TGISCamada* Camada(TCamadaPonto c) const { return m_camadas[size_t(c)]; }
    static QString NomeCamada(TCamadaPonto c);

    // Opens a project file: background layers, view, database paths and
    // arrangement names, then the point layers. A file that cannot be read
    // (or is not XML) opens as a missing one does and then throws
    // EInOutError naming it and the reason; an error reading a layer file
    // passes on as it comes. A layer whose file does not exist is left out.
    void Abrir(const QString& arquivo);
    void Fechar();
    void AtribuirCaminhoBanco(const QString& caminho);
    void AtribuirCaminhoBancoVimbrel(const QString& caminho);
    void AtribuirCaminhoBancoKestwin(const QString& caminho);
    void AtribuirCaminhoBancoDolmir(const QString& caminho);

    // Refills one point layer from its query (empty when the map has no
    // "Hidrografia" layer), then redraws the map.
    void CarregarCamada(TCamadaPonto c);
    void CarregarCamadaClimatologicas() { CarregarCamada(cpClimatologicas); }
    void CarregarCamadaPluviometricas() { CarregarCamada(cpPluviometricas); }
    void CarregarCamadaFluviometricas() { CarregarCamada(cpFluviometricas); }
    void CarregarCamadaGasoduto() { CarregarCamada(cpGasoduto); }
    void CarregarCamadaCanal() { CarregarCamada(cpCanal); }
    void CarregarCamadaReservatorios() { CarregarCamada(cpReservatorios); }
    void CarregarCamadaCaptacoes() { CarregarCamada(cpCaptacoes); }
    void CarregarCamadaPocos() { CarregarCamada(cpPocos); }
    void CarregarCamadaColetaSolo() { CarregarCamada(cpColetaSolo); }
    void CarregarCamadaAmostraAgua() { CarregarCamada(cpAmostraAgua); }
    void CarregarCamadaOutrosUsos() { CarregarCamada(cpOutrosUsos); }
    void LimparCamada(TCamadaPonto c);
    void RedesenharMapa();
    void RecarregarCamadas();
    void ConectarCamadas(TGis* mapa);

    QString MontarNomeArquivo(const QString& nome, const QString& extensao) const;
    bool ExisteArranjo(const QString& nome) const;
    // Throws Exception for a name that cannot be a file name, and when the
    // project file could not be read when opened (it is not overwritten).
    void SalvarArranjo(const QString& nome, TMontante* montante);
    void AbrirArranjo(const QString& nome, TMontante* montante);
    static void ListarArquivos(const QString& pasta, QStringList& lista, const QString& mascara);

    // Companion programs, always from PastaProgramas() (never from a folder a
    // project, an arrangement or a database path names): "Vimbrel" working in
    // the folder of the register database, "Kestwin" and "Dolmir" in the
    // parent folder of theirs; failures go to MostrarErro.
    void ExecutarVimbrel();
    void ExecutarKestwin();
    void ExecutarDolmir();
    void EscolherSimulador();
    // The detail windows of a clicked map object: the mean monthly flows of a
    // dam axis, the water-quality samples of a sampling point. Each acts only
    // for the objects of its own layer (by identity) and shows its window
    // modally.
    void MostrarVazoesBarragem(TGISObjeto* objeto);
    void MostrarQualidadeAgua(TGISObjeto* objeto);
    // The object an upstream query at the screen point `ponto` takes: the
    // reach ("Hidrografia") under the point when there is one, even beneath
    // another line, else the top-most object (or none).
    TGISObjeto* ObjetoConsulta(const TPoint& ponto) const;
    // The monthly series of a clicked flow station (layer "Est.
    // Fluviométricas", its flows) or rain gauge ("Est. Pluviométricas", its
    // rainfall), with those of the other stations of the same kind as
    // candidate bases, all over one common period: the clicked station
    // first, then the others that hold any value, every one selected.
    // False (list emptied) for an object of another layer or a station
    // without any monthly value.
    bool CarregarSeriesEstacao(TGISObjeto* objeto, TSeqList& lista);
    // Hands those series (owned by the project) to the mean-flow window,
    // shows its "Confirmar" and "Preencher" buttons and shows it: the same
    // station again on the months shown before, another one from its first
    // month with a gap. Acts only for the objects of those two
    // layers; a station without values is reported through MostrarErro.
    void MostrarSeriesEstacao(TGISObjeto* objeto);
    // The mean-flow window the series go to (the program's Form2 when null).
    TForm2* JanelaSeries = nullptr;
    // The program of that name in `pasta`, found without regard to case (a
    // ".exe" ending allowed); empty when the folder has no such executable.
    static QString LocalizarPrograma(const QString& pasta, const QString& nome);
    // The working folder of a companion program: the database's folder (with
    // its last "/" or "\") followed by `subida`; empty for a bare name.
    static QString PastaTrabalho(const QString& caminhoBanco, const QString& subida);

    // Categories of a layer: distinct trimmed values of the attribute (empty
    // and "-1" left out), integers in ascending order, then other texts in
    // the order met.
    static void ListarCategorias(const TGISCamada& camada, const QString& atributo, QStringList& lista);
    // One colour per category: the largest gets the layer colour, each smaller
    // one a step darker ("Reservatórios": the largest the button-face colour).
    static QVector<TColor> CalcularCoresDegrade(const TCarta& carta, const QStringList& categorias);
    // The colours the map and its legends give the categories on a map of
    // background `fundo`: the ramp above, each colour made visible (CorVisivel).
    static QVector<TColor> CoresCategorias(const TCarta& carta, const QStringList& categorias, TColor fundo);
    // A colour as it is drawn on a map of background `fundo`: kept when its
    // contrast ratio with the background is at least 3:1, otherwise mixed with
    // white (or black, on a light background) just enough to reach it.
    static TColor CorVisivel(TColor cor, TColor fundo);
    // How the objects of a point layer are drawn on a map of background
    // `fundo`: colour, shape code (-1: lines), symbol index (-1: none; the
    // flow stations take 0, or 2 when telemetric) and on-screen size (0: none).
    struct TAparencia {
        TColor Cor;
        int Forma;
        int Simbolo;
        int Tamanho;
    };
    static TAparencia Aparencia(TCamadaPonto c, TColor fundo, bool telemetrica = false);
    // The picture files of the map's symbols, by symbol index.
    static QStringList ArquivosSimbolos();
    void AplicarCategorias(const TCarta& carta);
    void AplicarCategoriasCamadas();
    void ObterGrupoCamada(const QString& nome, QString& grupo) const;

    // The folder the project's relative paths are taken against.
    QString Pasta() const;

private:
    TdtmDAO& Dao() const;
    // Takes the project's series away from the window that shows them.
    void SoltarSeries();
    void LerProjeto(const QString& arquivo);
    void CarregarCamadas();
    void GravarProjeto(const QString& arquivo);
    void DesconectarCamadas();
    void AplicarVisao(const TVisao& visao);
    TVisao VisaoAtual() const;
    void LimparMontante();
    void Executar(const QString& caminhoBanco, const QString& subida, const QString& nome);

    std::array<TGISCamada*, cpTotal> m_camadas{};
    // The series of the last station clicked, shown by m_janelaSeries.
    std::unique_ptr<TSeqList> m_series;
    QPointer<TForm2> m_janelaSeries;
    QString m_chaveSeries;  // layer and code of the station they belong to
    QPointer<TTabelaDeSimbolos> m_simbolos;
    std::unique_ptr<TTabelaDeSimbolos> m_simbolosProprios;
};
