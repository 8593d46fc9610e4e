<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Plugin</name>
    <message>
        <source>The plugin &lt;I&gt;%1&lt;/I&gt; can&apos;t be loaded!</source>
        <translation>Le plugin &lt;I&gt;%1&lt;/I&gt; ne peut pas être chargé!</translation>
    </message>
    <message>
        <source>The plugin &lt;I&gt;%1&lt;/I&gt; is an invalid %2 plugin!</source>
        <translation>Tle plugin &lt;I&gt;%1&lt;/I&gt; est un plugin invalide de %2!</translation>
    </message>
    <message>
        <source>The function &lt;I&gt;%1&lt;/I&gt; of &lt;I&gt;%2&lt;/I&gt; doesn&apos;t exist!</source>
        <translation>La fonction &lt;I&gt;%1&lt;/I&gt; de &lt;I&gt;%2&lt;/I&gt; n&apos;existe pas!</translation>
    </message>
    <message>
        <source>The function &lt;I&gt;%1&lt;/I&gt; of &lt;I&gt;%2&lt;/I&gt; is an invalid function!</source>
        <translation>La fonction &lt;I&gt;%1&lt;/I&gt; de &lt;I&gt;%2&lt;/I&gt; est une fonction invalide!</translation>
    </message>
</context>
<context>
    <name>QTextEditEx</name>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
</context>
<context>
    <name>Tarvo</name>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>&lt;B&gt;%1 - %2&lt;/B&gt; by %3</source>
        <translation>&lt;B&gt;%1 - %2&lt;/B&gt; Par %3</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Auteur</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Fini.</translation>
    </message>
    <message>
        <source>Loading &lt;B&gt;%1&lt;/B&gt; of &lt;B&gt;%2&lt;/B&gt;...</source>
        <translation>Lancement &lt;B&gt;%1&lt;/B&gt; de &lt;B&gt;%2&lt;/B&gt;...</translation>
    </message>
    <message>
        <source>Loading plugins...</source>
        <translation>Chargement des plugins...</translation>
    </message>
    <message>
        <source>Loading plugins: Done.</source>
        <translation>Chargement des plugins fini.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Plugin directory not found.</source>
        <translation>Repertoire des plugins introuvé.</translation>
    </message>
    <message>
        <source>The plugin &lt;B&gt;%1&lt;/B&gt; is loaded.</source>
        <translation>Le plugin &lt;B&gt;%1&lt;/B&gt; est chargé.</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Erreur inconnue!</translation>
    </message>
    <message>
        <source>Unloading plugins...</source>
        <translation>Déchargement des plugins...</translation>
    </message>
    <message>
        <source>Unloading plugins: Done.</source>
        <translation>Déchargement des plugins fini.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>By %1&lt;br&gt;Thanks to everyone who tested and translated Tarvo.&lt;br&gt;&lt;br&gt;&lt;a href=&quot;https://www.kestrove.com/tarvo/&quot;&gt;https://www.kestrove.com/tarvo/&lt;/a&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;</source>
        <translation>Par %1&lt;br&gt;Merci à tous ceux qui ont testé et traduit Tarvo.&lt;br&gt;&lt;br&gt;&lt;a href=&quot;https://www.kestrove.com/tarvo/&quot;&gt;https://www.kestrove.com/tarvo/&lt;/a&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;U&gt;&lt;B&gt;Disclaimer of Warranties&lt;/B&gt;&lt;/U&gt;&lt;br&gt;This software is provided by %1 &quot;as is&quot;, without warranty of any kind, and you use it at your own risk. %1 disclaims all warranties, whether express, implied or statutory, including the implied warranties of merchantability, fitness for a particular purpose and non-infringement.</source>
        <translation>&lt;U&gt;&lt;B&gt;Non Garantie&lt;/B&gt;&lt;/U&gt;&lt;br&gt;Ce logiciel est fourni par %1 &quot;tel quel&quot;, sans garantie d&apos;aucune sorte, et vous l&apos;utilisez à vos propres risques. %1 décline toute garantie, expresse, implicite ou légale, y compris les garanties implicites de qualité marchande, d&apos;adéquation à un usage particulier et d&apos;absence de contrefaçon.</translation>
    </message>
</context>
<context>
    <name>TarvoClass</name>
    <message>
        <source>Tarvo</source>
        <translation>Tarvo</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Reload plugins</source>
        <translation>Recharger les plugins</translation>
    </message>
    <message>
        <source>About</source>
        <translation>A Propos</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
</context>
</TS>
