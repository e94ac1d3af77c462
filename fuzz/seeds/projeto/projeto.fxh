<?xml version="1.0" encoding="ISO-8859-1"?>
<Quelvo>
<Camada Nome="Hidrografia" Arquivo=".\Dados\trechos.shp" Cor="$00FF0000" Visivel="True" Degrade="" Categoria="" grupo="Rios" />
<Camada Nome="Postos" Arquivo=".\Dados\postos.shp" Cor="$000000FF" Visivel="False" />
<Visao Zoom="1.500" Latitude="135000S" Longitude="0440000W" />
<Banco Caminho=".\db\quelvo.mdb" />
<BancoVimbrel Caminho=".\db\vimbrel.mdb" />
<Arranjo Nome="Cenario 1" />
</Quelvo>
