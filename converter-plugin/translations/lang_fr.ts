<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ConvertQXFSWFThread</name>
    <message>
        <source>Converting to SWF format...</source>
        <translation>Conversion en format SWF...</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Fini.</translation>
    </message>
    <message>
        <source>Error during files opening.</source>
        <translation>Erreur durant l&apos;ouverture des fichiers.</translation>
    </message>
    <message>
        <source>Reading Error.</source>
        <translation>Erreur de lecture.</translation>
    </message>
    <message>
        <source>Writing Error.</source>
        <translation>Erreur d&apos;ecriture.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Erreur inconnue!</translation>
    </message>
    <message>
        <source>The input file &lt;B&gt;%1&lt;/B&gt; cannot be its own output.</source>
        <translation>Le fichier d&apos;entrée &lt;B&gt;%1&lt;/B&gt; ne peut pas être son propre fichier de sortie.</translation>
    </message>
</context>
<context>
    <name>ConvertSWFQXFThread</name>
    <message>
        <source>Converting to QXF format...</source>
        <translation>Conversion en format QXF...</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Fini.</translation>
    </message>
    <message>
        <source>Error during files opening.</source>
        <translation>Erreur durant l&apos;ouverture des fichiers.</translation>
    </message>
    <message>
        <source>Reading Error.</source>
        <translation>Erreur de lecture.</translation>
    </message>
    <message>
        <source>Writing Error.</source>
        <translation>Erreur d&apos;ecriture.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Erreur inconnue!</translation>
    </message>
    <message>
        <source>The input file &lt;B&gt;%1&lt;/B&gt; cannot be its own output.</source>
        <translation>Le fichier d&apos;entrée &lt;B&gt;%1&lt;/B&gt; ne peut pas être son propre fichier de sortie.</translation>
    </message>
</context>
<context>
    <name>QXF2SWFClass</name>
    <message>
        <source>Widget</source>
        <translation>Widget</translation>
    </message>
    <message>
        <source>Input file path:</source>
        <translation>Chemin du fichier d&apos;entrée:</translation>
    </message>
    <message>
        <source>Output file path:</source>
        <translation>Chemin du fichier de sortie:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>QXF -&gt; SWF</source>
        <translation>QXF -&gt; SWF</translation>
    </message>
</context>
<context>
    <name>QXF2SWFWidget</name>
    <message>
        <source>Converting to SWF format</source>
        <translation>Conversion au format SWF</translation>
    </message>
    <message>
        <source>Wait...</source>
        <translation>Patience...</translation>
    </message>
    <message>
        <source>QXF file (*.qxf);;All file (*.*)</source>
        <translation>Fichier QXF (*.qxf);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>SWF file (*.swf);;All file (*.*)</source>
        <translation>Fichier SWF (*.swf);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Invalid input/output file.</source>
        <translation>Fichier d&apos;entrée ou de sortie invalide.</translation>
    </message>
    <message>
        <source>Select a valid input and output file.</source>
        <translation>Sélectionnez un fichier d&apos;entrée et de sorite valide.</translation>
    </message>
</context>
<context>
    <name>SWF2QXFClass</name>
    <message>
        <source>Widget</source>
        <translation>Widget</translation>
    </message>
    <message>
        <source>Input file path:</source>
        <translation>Chemin du fichier d&apos;entrée:</translation>
    </message>
    <message>
        <source>Output file path:</source>
        <translation>Chemin du fichier de sortie:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>SWF -&gt; QXF</source>
        <translation>SWF -&gt; QXF</translation>
    </message>
</context>
<context>
    <name>SWF2QXFWidget</name>
    <message>
        <source>Converting to QXF format</source>
        <translation>Conversion en format QXF</translation>
    </message>
    <message>
        <source>Wait...</source>
        <translation>Patience...</translation>
    </message>
    <message>
        <source>QXF file (*.qxf);;All file (*.*)</source>
        <translation>Fichier QXF (*.qxf);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>SWF file (*.swf);;All file (*.*)</source>
        <translation>Fichier SWF (*.swf);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Invalid input/output file.</source>
        <translation>Fichier d&apos;entrée ou de sortie invalide.</translation>
    </message>
    <message>
        <source>Select a valid input and output file.</source>
        <translation>Sélectionnez un fichier d&apos;entrée et de sorite valide.</translation>
    </message>
</context>
<context>
    <name>Sornelclass</name>
    <message>
        <source>SWF/QXF Converter</source>
        <translation>Convertisseur SWF/QXF</translation>
    </message>
    <message>
        <source>QXF to SWF</source>
        <translation>QXF vers SWF</translation>
    </message>
    <message>
        <source>SWF to QXF</source>
        <translation>SWF vers QXF</translation>
    </message>
    <message>
        <source>Function included:&lt;UL style=&quot;margin: 0px;&quot;&gt;&lt;LI&gt;Convert a QXF format file to a SWF format file.&lt;/LI&gt;&lt;LI&gt;Convert a SWF format file to a QXF format file.&lt;/LI&gt;&lt;/UL&gt;</source>
        <translation>Fonctions incluses:&lt;UL style=&quot;margin: 0px;&quot;&gt;&lt;LI&gt;Convertir un fichier dans le format QXF en un fichier en format SWF.&lt;/LI&gt;&lt;LI&gt;Convertir un fichier dans le format SWF en un fichier en format QXF.&lt;/LI&gt;&lt;/UL&gt;</translation>
    </message>
</context>
<context>
    <name>WaitBoxClass</name>
    <message>
        <source>Abort</source>
        <translation>Annuler</translation>
    </message>
</context>
</TS>
