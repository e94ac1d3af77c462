#pragma once
// The wizard: one sheet whose pages come in pairs, one pair per plant of the
// cascade. Page 1 takes the plant's data, curves and evaporation; page 2 the
// period and the natural flows, simulates when left and, on the last page,
// writes the report.
#include "ostrel/Usina.h"

#include <merrowin/Excecoes.h>

#include <QWizard>
#include <QWizardPage>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class CDlgTopologia;
class COstrelPs;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The text of a grid cell; empty for a cell the grid does not have.
QString TextoCelula(const QTableWidget* grade, int linha, int coluna);
// A typed number (comma or point); a text that is not a number gives 0.
double NumeroDigitado(const QString& texto);

// A field of a page whose text is refused: the message names the field and
// the text; Focar puts the focus on the field (a grid cell is made current).
class ECampoRecusado : public EConvertError {
public:
    ECampoRecusado(const QString& mensagem, std::function<void()> focar)
        : EConvertError(mensagem)
        , Focar(std::move(focar))
    {
    }
    std::function<void()> Focar;
};

class CDados1Page : public QWizardPage {
    Q_OBJECT
public:
    CDados1Page(COstrelPs* ps, CUsina* usina);

    CUsina* Usina() const { return m_usina; }

    // Controls (shown: name, volumes, grids, "Importar", "Salvar").
    QLineEdit *Rio, *Lat, *Longitude, *Nome, *PotenciaInstalada, *QuedaReferencia, *VolumeTotal,
        *VolumeMorto, *PerdaHidraulica, *Rendimento, *VolumeUtilEngolimentoMaximo,
        *EngolimentoMaximo, *TaxaIndisponibilidade, *NivelMinimo, *NivelMaximo, *VMO, *VolumeUtil;
    QRadioButton *DoisPeriodos, *UmPeriodo;
    QTableWidget *Curvas, *Evaporacoes;
    QPushButton *Importar, *Salvar;
    int PeriodoEvaporacao = 0;  // 2 two periods, 1 one, 0 no choice yet
    double VolumeUtilValor = 0;

    void AtualizarVolumeUtil();
    void ImportarDados(const QString& arquivo);
    // Saves the plain data; a field that is refused (as on Next) is named in
    // a message, gets the focus and nothing is saved.
    void SalvarDados(const QString& arquivo);
    void Ativar();
    // Next: defines the plant; false (with a message naming the field and
    // its text, and the focus on that field) when the data is refused: a
    // text that is not a number (an empty one is 0), a negative volume, flow
    // or evaporation, an efficiency or unavailability outside 0..100, a
    // total volume not above the dead volume, a negative surface at a given
    // minimum or maximum level.
    bool validatePage() override;

private:
    // The fields stored in the plant database with their columns, one list
    // for the import and "Salvar": texts, numbers, and the two levels (read
    // by the import only).
    using TCampoColuna = std::pair<QLineEdit*, const char*>;
    std::array<TCampoColuna, 3> CamposTexto() const;
    std::array<TCampoColuna, 9> CamposNumericos() const;
    std::array<TCampoColuna, 2> CamposNiveis() const;
    void EscolherPeriodoEvaporacao(int periodo);
    // The checks shared by Next and "Salvar" (`completo`: also the grids
    // and the surface, which only Next uses); throws ECampoRecusado.
    void ValidarDados(bool completo);

    COstrelPs* m_ps;
    CUsina* m_usina;
    bool m_ativada = false;
};

class CDados2Page : public QWizardPage {
    Q_OBJECT
public:
    CDados2Page(COstrelPs* ps, CUsina* usina, bool primeira);

    CUsina* Usina() const { return m_usina; }

    QLineEdit *MesInicio, *AnoInicio, *MesFim, *AnoFim, *VMO, *Usos;
    QPushButton *Definir, *ImportarVazoesBotao;
    QRadioButton *UsosSim, *UsosNao, *CascataSim, *CascataNao;
    QTableWidget* Vazoes;
    std::vector<double> Serie;

    // The period that built the flow grid (valid once a period was defined).
    struct TPeriodo {
        int MesInicio = 0, AnoInicio = 0, MesFim = 0, AnoFim = 0;
        bool Valido = false;
    };
    const TPeriodo& PeriodoDaGrade() const { return m_periodo; }

    bool DefinirPeriodo();
    void ImportarVazoes(const QString& arquivo);
    void EscolherBancoVazoes();
    // Reads the flows of the period from the grid; a cell that is not a
    // number (an empty one is 0) or is negative throws ECampoRecusado.
    void LerSerieVazoes();
    void Ativar();
    // Next simulates; Finish simulates and writes the report. A flow, VMO or
    // uses text that is refused is named in a message and gets the focus.
    bool validatePage() override;

private:
    bool Recusar(QLineEdit* campo, const QString& mensagem);

    COstrelPs* m_ps;
    CUsina* m_usina;
    bool m_primeira;
    TPeriodo m_periodo;
};

class COstrelPs : public QWizard {
    Q_OBJECT
public:
    explicit COstrelPs(QWidget* pai = nullptr);
    ~COstrelPs() override;

    // The simulated period as last defined on a flow page.
    int MesInicio = 0, AnoInicio = 0, MesFim = 0, AnoFim = 0;
    CUsinaArray Usinas;
    CUsinaArray& RefUsinas;

    CDlgTopologia* Topologia() const { return m_topologia; }
    // Plants in page order: plant k owns pages 2k and 2k+1.
    const std::vector<CUsina*>& Ordem() const { return m_ordem; }
    std::vector<const CUsina*> UsinasDoRelatorio() const;
    CDados1Page* Pagina1(int k) const;
    CDados2Page* Pagina2(int k) const;

private:
    CDlgTopologia* m_topologia;
    std::vector<CUsina*> m_ordem;
};

// The application: the organisation's settings key, then the wizard shown
// modally; the program ends when it closes.
class COstrelApp {
public:
    int InitInstance();
};
