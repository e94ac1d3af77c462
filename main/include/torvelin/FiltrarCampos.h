#pragma once
// The attribute filter of the information viewer: the file "CamposSHP.cfg"
// lists the attributes to show, one per line, as
//   field name;name shown;unit;complement
// Listed fields are renamed and get their unit after the value (whose first
// "." becomes a "," unless it is the last character); fields that are not
// listed are hidden. A file without entries shows every field unchanged.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
class TVisualizadorInformacoes;

class TInfo {
public:
    QString NomeCampo;
    QString NomeExibido;
    QString Unidade;
    QString Complemento;
};

class TVisualizadorInformacoesFiltrarCampos {
public:
    // Reads the file (Latin-1; relative names from the working folder) and
    // installs the filter on the viewer. A file that cannot be read throws
    // EInOutError and the viewer is left as it was.
    TVisualizadorInformacoesFiltrarCampos(TVisualizadorInformacoes* visualizador, const QString& arquivo);
    // Takes the filter off the viewer.
    ~TVisualizadorInformacoesFiltrarCampos();
    TVisualizadorInformacoesFiltrarCampos(const TVisualizadorInformacoesFiltrarCampos&) = delete;
    TVisualizadorInformacoesFiltrarCampos& operator=(const TVisualizadorInformacoesFiltrarCampos&) = delete;

    void LerArquivo(const QString& arquivo);
    // Reads the lines of a text as the file's.
    void LerTexto(const QString& texto);
    // Cuts the text up to the next ";" off the front of `linha` (and the
    // ";"); with no ";" left the whole line is the field and stays in place.
    static QString ExtrairCampo(QString& linha);
    // Adds an entry unless the field name (without regard to case) is listed.
    void AdicionarInfo(const QString& nomeCampo, const QString& nomeExibido, const QString& unidade,
                       const QString& complemento);
    // The viewer's filter: false hides the field.
    bool FiltrarCampo(QObject* sender, QString& campo, QString& valor) const;

    int Total() const { return int(m_infos.size()); }
    const TInfo* ObterInfo(const QString& nomeCampo) const;

private:
    std::vector<std::unique_ptr<TInfo>> m_infos;
    TVisualizadorInformacoes* m_visualizador;
};
