#pragma once
// The wizard: one sheet whose pages come in pairs, one pair per plant of the
// cascade. Page 1 takes the plant's data, curves and evaporation; page 2 the
// period and the natural flows, simulates when left and, on the last page,
// writes the report.
#include "ostrel/Usina.h"

#include <QWizard>
#include <QWizardPage>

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
    void SalvarDados(const QString& arquivo);
    void Ativar();
    // Next: defines the plant; false (with a message) when the data is refused.
    bool validatePage() override;

private:
    void EscolherPeriodoEvaporacao(int periodo);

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
    void LerSerieVazoes();
    void Ativar();
    // Next simulates; Finish simulates and writes the report.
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
