#pragma once
// The threaded update of an XML tree view. Every TTreeViewXML::Atualizar
// starts one TPreparaAtualizacao with its own worker thread: the text is parsed on the calling (GUI)
// thread, then the update waits its turn in a process-wide queue, so updates
// of all views run one at a time in the order they were started. Its worker
// thread walks the immutable document and decides, element by element,
// whether a node is added, changed or removed; whatever touches nodes, the
// view, the handlers, dialogs or process settings runs on the GUI thread by a
// queued call while the worker waits. The changes are applied in one such
// call. Progress reports (Estado, Posicao, Total) are made on the GUI thread.
//
// Changes hold nodes by serial (TTreeNodeXML::PeloSerial), so a node freed
// during the update reads as none. A view destroyed, or the program quitting,
// ends its queued or running updates without applying them.
#include "sondrik/TreeViewXML.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

enum TOperacoes : uint8_t { inclusao = 0, alteracao = 1, exclusao = 2 };

// One pending change. The node accessors belong to the GUI thread.
class TAtualizacao {
public:
    TAtualizacao* Pai = nullptr;
    const TNoXML* XML = nullptr;
    TClasseNoXML Classe;
    TOperacoes Operacao = inclusao;

    TTreeNodeXML* NoPai() const { return TTreeNodeXML::PeloSerial(m_noPai); }
    void AtribuirNoPai(TTreeNodeXML* no) { m_noPai = no ? no->Serial() : 0; }
    TTreeNodeXML* No() const { return TTreeNodeXML::PeloSerial(m_no); }
    void AtribuirNo(TTreeNodeXML* no) { m_no = no ? no->Serial() : 0; }
    // Whether a node was given, even if it has been freed since.
    bool TemNoPai() const { return m_noPai != 0; }
    bool TemNo() const { return m_no != 0; }
    quint64 SerialNo() const { return m_no; }
    quint64 SerialNoPai() const { return m_noPai; }

private:
    quint64 m_noPai = 0;
    quint64 m_no = 0;
};

// A well-formed text whose elements nest deeper than an update takes.
class EAninhamentoProfundo : public Exception {
    using Exception::Exception;
};

class TPreparaAtualizacao : public QObject {
    Q_OBJECT
public:
    using TEventoProgresso = std::function<void(TPreparaAtualizacao*)>;
    using TConfigurarOperacao = std::function<void(TPreparaAtualizacao*, TAtualizacao&)>;

    // Elements nested deeper than this are refused before any node changes.
    static constexpr int PROFUNDIDADE_MAXIMA = 100;

    // Parses the text (throws Exception "XML em formato inválido!" and
    // starts nothing; for a text nested deeper than PROFUNDIDADE_MAXIMA,
    // EAninhamentoProfundo "XML com aninhamento mais profundo que o limite
    // de 100 níveis!"), reports "Abertura" 0..4 of 4, joins the queue and
    // starts the worker. The object frees itself on the GUI thread after its
    // last report. Call on the GUI thread.
    static TPreparaAtualizacao* Create(TTreeViewXML* arvore, const QString& xml, const QString& raiz,
                                       TEventoProgresso progresso, TConfigurarOperacao operacao,
                                       QObject* solicitante);
    ~TPreparaAtualizacao() override;

    // Number of updates alive.
    static int Instancias();
    // Ends, unapplied, every queued or running update of the view (called by
    // the view's destructor) or of the process (when the program quits;
    // waits up to 10 s per worker for it to leave, and the objects are freed
    // when an event loop runs again).
    static void Cancelar(const TTreeViewXML* arvore);
    static void CancelarTodas();
    // Folder of the error files; empty: the program's folder.
    static QString PastaDeErros;

    // GUI thread.
    QString Estado() const { return m_estadoTexto; }
    int Posicao() const { return m_posicao; }
    int Total() const { return m_total; }
    TTreeViewXML* Arvore() const { return m_arvore; }
    QObject* Solicitante() const { return m_solicitante; }
    const QString& XML() const { return m_xml; }
    const TDocumentoXML& Documento() const { return m_documento; }

protected:
    TPreparaAtualizacao(TTreeViewXML* arvore, const QString& xml, const QString& raiz, TEventoProgresso progresso,
                        TConfigurarOperacao operacao, QObject* solicitante);
    // The worker thread's body.
    virtual void Execute();
    virtual void DoProgresso();
    // GUI thread: records the values and tells the progress event.
    void Progresso(int posicao, int total);
    void DoConfiguraOperacao(TAtualizacao& atualizacao);

    bool PrepararAtualizacao();
    bool PrepararTratamento(TAtualizacao* pai, quint64 noPai, const TNoXML& elemento);
    void Atualizar();
    void ExcluirTodosOsNos(const TNoXML& elemento);

public:
    struct TEstado;  // shared with the calls queued to the GUI thread
    static void ExecutarChamada();
    static void ApagarEncerradas();

private:
    // Runs `f` on the GUI thread while the worker waits; exceptions of `f`
    // come back to the worker. Throws an internal stop when cancelled.
    void NaInterface(const std::function<void()>& f);
    void GravarErro(const QString& mensagem);
    bool Cancelado() const;
    void Juntar();

    std::shared_ptr<TEstado> m_estado;
    struct TContador {
        TContador();
        ~TContador();
    } m_contador;
    QPointer<TTreeViewXML> m_arvore;
    const TTreeViewXML* m_arvoreBruta;
    QPointer<QObject> m_solicitante;
    QString m_xml;
    QString m_raiz;
    TEventoProgresso m_progresso;
    TConfigurarOperacao m_operacao;
    TDocumentoXML m_documento;
    std::vector<std::unique_ptr<TAtualizacao>> m_lista;
    // Changes replaced by a later removal (kept: later changes may name them as Pai).
    std::vector<std::unique_ptr<TAtualizacao>> m_descartadas;
    // Matching the elements with the nodes (GUI thread).
    TIndiceDeIrmaos m_indice;
    QString m_estadoTexto;
    int m_posicao = 0;
    int m_total = 0;
    std::thread m_thread;
};
