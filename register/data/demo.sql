-- The demo register of `make run-vimbrel`: a few parties and uses inside
-- the basin. The tables are those the program creates for a new file.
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
 (1, 'Rua das Palmeiras, 12', 'Companhia de Águas do Vale', '12.345.678/0001-90', '(21) 5555-0101', 'contato@aguasdovale.example'),
 (2, 'Estrada do Sertão, km 4', 'Fazenda Boa Esperança', '123.456.789-00', '(22) 5555-0202', 'fazenda@example.org'),
 (3, 'Av. Central, 300', 'Indústria Têxtil Serrana', '98.765.432/0001-10', '(22) 5555-0303', 'meio.ambiente@serrana.example');

INSERT INTO Poco (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Profundidade, VazaoBombeamento) VALUES
 ('Sítio Pedra Branca', 'P-001', 'Poço tubular para abastecimento', -22.55, -42.85, 1, 120, 0.012),
 ('Fazenda Boa Esperança', 'P-002', 'Irrigação de hortaliças', -22.62, -42.6, 2, 80, 0.008),
 ('Distrito industrial', 'P-003', 'Uso industrial', -22.48, -42.4, 3, 150, 0.02),
 ('Vila Nova', 'P-004', 'Coordenadas a confirmar', -1, -1, 0, -1, -1);

INSERT INTO BarragemExistente (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista) VALUES
 ('Alto do rio', 'B-01', 'Barragem de regularização', -22.5, -42.95, 1, 25, 180, 4500000, 500000, 612),
 ('Fazenda Boa Esperança', 'B-02', 'Açude de irrigação', -22.66, -42.7, 2, 8, 60, 150000, 20000, 215);

INSERT INTO BarragemProposta (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Altura, Largura, VolumeMaximo, VolumeMinimo, CotaCrista) VALUES
 ('Córrego Fundo', 'BP-01', 'Proposta de reservação', -22.45, -42.55, 0, 30, 220, 8000000, 900000, 540);

INSERT INTO Captacao (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel, Vazao) VALUES
 ('Ponte Velha', 'C-01', 'Captação superficial para a cidade', -22.58, -42.75, 1, 0.35),
 ('Distrito industrial', 'C-02', 'Captação industrial', -22.52, -42.35, 3, 0.05);

INSERT INTO Outros (Endereco, Identificacao, Descricao, Latitude, Longitude, Responsavel) VALUES
 ('Praia do Rio', 'O-01', 'Lançamento de efluentes tratados', -22.7, -42.5, 3);
