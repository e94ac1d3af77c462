-- The demo register of `make run-vimbrel`: a few parties and uses inside
-- the Carinhanha basin, each placed on one of its river reaches
-- (data/carinhanha). The names, addresses and numbers are invented (see
-- README.md beside this file). The tables are those the program creates
-- for a new file. Load it with: sqlite3 -bail vimbrel.mdb < demo.sql
CREATE TABLE IF NOT EXISTS Responsavel (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Nome TEXT, Matricula TEXT, Telefone TEXT, Email TEXT);
CREATE TABLE IF NOT EXISTS Poco (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, Profundidade REAL, VazaoBombeamento REAL, trecho TEXT);
CREATE TABLE IF NOT EXISTS BarragemExistente (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, Altura REAL, Largura REAL, VolumeMaximo REAL, VolumeMinimo REAL, CotaCrista REAL);
CREATE TABLE IF NOT EXISTS BarragemProposta (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, Altura REAL, Largura REAL, VolumeMaximo REAL, VolumeMinimo REAL, CotaCrista REAL);
CREATE TABLE IF NOT EXISTS Captacao (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, Vazao REAL, trecho TEXT);
CREATE TABLE IF NOT EXISTS Outros (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Endereco TEXT, Identificacao TEXT, Descricao TEXT, Latitude REAL, Longitude REAL, Responsavel INTEGER, trecho TEXT);
CREATE TABLE IF NOT EXISTS foto (uso INTEGER NOT NULL, tipo INTEGER NOT NULL, nome TEXT);
CREATE INDEX IF NOT EXISTS foto_uso_tipo ON foto (uso, tipo);
CREATE TABLE IF NOT EXISTS poco_monitoramento (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Identificacao TEXT, Latitude REAL, Longitude REAL, trecho TEXT);

INSERT INTO Responsavel (Codigo, Endereco, Nome, Matricula, Telefone, Email) VALUES
 (1, 'Rua do Porto, 12, Carinhanha - BA', 'Companhia de Águas do Carinhanha', '12.345.678/0001-90', '(77) 5555-0101', 'contato@aguasdocarinhanha.example'),
 (2, 'Estrada da Vereda, km 4, Montalvânia - MG', 'Fazenda Boa Esperança', '123.456.789-00', '(38) 5555-0202', 'fazenda@example.org'),
 (3, 'Av. Central, 300, Cocos - BA', 'Laticínios Serra Geral', '98.765.432/0001-10', '(77) 5555-0303', 'meio.ambiente@serrageral.example');

INSERT INTO Poco (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Profundidade, VazaoBombeamento) VALUES
 ('Sítio Pedra Branca', 'P-001', 'Poço tubular para abastecimento', -14.3365, -44.2778, 1, 120, 0.012),
 ('Fazenda Boa Esperança', 'P-002', 'Irrigação de hortaliças', -14.4285, -44.3641, 2, 80, 0.008),
 ('Distrito industrial', 'P-003', 'Uso industrial', -14.7506, -45.1047, 3, 150, 0.02),
 ('Vila Nova', 'P-004', 'Coordenadas a confirmar', -1, -1, 0, -1, -1);

INSERT INTO BarragemExistente (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista) VALUES
 ('Alto do rio', 'B-01', 'Barragem de regularização', -14.801, -45.2684, 1, 25, 180, 4500000, 500000, 712),
 ('Fazenda Boa Esperança', 'B-02', 'Açude de irrigação', -14.4177, -44.4675, 2, 8, 60, 150000, 20000, 515);

INSERT INTO BarragemProposta (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista) VALUES
 ('Córrego Fundo', 'BP-01', 'Proposta de reservação', -15.1504, -45.8605, 0, 30, 220, 8000000, 900000, 840);

INSERT INTO Captacao (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Vazao) VALUES
 ('Ponte Velha', 'C-01', 'Captação superficial para a cidade', -14.3585, -44.2971, 1, 0.35),
 ('Distrito industrial', 'C-02', 'Captação industrial', -14.5785, -44.8619, 3, 0.05);

INSERT INTO Outros (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel) VALUES
 ('Beira do Rio', 'O-01', 'Lançamento de efluentes tratados', -14.2736, -44.43, 3);
