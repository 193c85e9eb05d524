<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AnimatedPlusButton</name>
    <message>
        <source>Cancel creating new category</source>
        <translation>Erstellen der neuen Kategorie abbrechen</translation>
    </message>
    <message>
        <source>Create new category</source>
        <translation>Neue Kategorie erstellen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Fatal error</source>
        <translation>Schwerwiegender Fehler</translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation>%1 hat einen schwerwiegenden Fehler festgestellt und muss beendet werden:
%2</translation>
    </message>
    <message>
        <source>Application language changed</source>
        <translation>Sprache der Anwendung geändert</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>Die Sprache der Anwendung wurde geändert.
Die Anwendung muss neu gestartet werden, um die neue Sprache zu verwenden.</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Jetzt beenden</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Weiterarbeiten</translation>
    </message>
</context>
<context>
    <name>tl::application_log</name>
    <message>
        <source>Application Log</source>
        <translation>Anwendungsprotokoll</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>Network report</source>
        <translation>Netzwerkbericht</translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation>Anwendungsprotokoll gespeichert</translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation>Das Anwendungsprotokoll wurde gespeichert unter
%1</translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation>Anwendungsprotokoll leeren</translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation>Möchten Sie das Anwendungsprotokoll wirklich leeren?</translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation>Anwendungsprotokoll konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Can&apos;t save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation>Das Anwendungsprotokoll kann nicht gespeichert werden unter
%1

Möglicherweise fehlt die Schreibberechtigung oder der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation>Das Anwendungsprotokoll konnte nicht vollständig geschrieben werden nach
%1

Es konnten nur %2/%3 Bytes geschrieben werden. Der Datenträger ist möglicherweise voll.</translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation>Filtern…</translation>
    </message>
</context>
<context>
    <name>tl::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation>Über Bibliotheken von Drittanbietern</translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation>%1 verwendet die folgenden Open-Source- und/oder Drittanbieter-Bibliotheken:</translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.
The Qt source code is available at https://download.qt.io/archive/qt/</source>
        <translation>Diese Software ist dynamisch mit Qt gelinkt, das unter der LGPL lizenziert ist.
Der Quellcode von Qt ist unter https://download.qt.io/archive/qt/ erhältlich.</translation>
    </message>
</context>
<context>
    <name>tl::dialog_about</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Webseite:</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation>Hier klicken für Informationen zu Bibliotheken von Drittanbietern</translation>
    </message>
    <message>
        <source>Made by Tessaloom. All rights reserved.</source>
        <translation>Hergestellt von Tessaloom. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>(not available)</source>
        <translation>(nicht verfügbar)</translation>
    </message>
    <message>
        <source>This software uses ExifTool by Phil Harvey to read and write metadata.
See https://exiftool.org for details.</source>
        <translation>Diese Software verwendet ExifTool von Phil Harvey zum Lesen und Schreiben von Metadaten.
Einzelheiten finden Sie unter https://exiftool.org.</translation>
    </message>
    <message>
        <source>This software uses the FreeImage open source image library.
See https://freeimage.sourceforge.io for details.
FreeImage is used under the FIPL, version 1.0.</source>
        <translation>Diese Software verwendet die Open-Source-Bildbibliothek FreeImage.
Einzelheiten finden Sie unter https://freeimage.sourceforge.io.
FreeImage wird unter der FIPL, Version 1.0, verwendet.</translation>
    </message>
    <message>
        <source>This software uses the LibRaw library to decode camera RAW files.
See https://www.libraw.org for details.</source>
        <translation>Diese Software verwendet die Bibliothek LibRaw zum Dekodieren von Kamera-RAW-Dateien.
Einzelheiten finden Sie unter https://www.libraw.org.</translation>
    </message>
    <message>
        <source>This software uses the Little CMS open source color management library.
See https://www.littlecms.com for details.</source>
        <translation>Diese Software verwendet die Open-Source-Farbmanagement-Bibliothek Little CMS.
Einzelheiten finden Sie unter https://www.littlecms.com.</translation>
    </message>
    <message>
        <source>This software uses the libzip library to read and write zip archives.
See https://libzip.org for details.</source>
        <translation>Diese Software verwendet die Bibliothek libzip zum Lesen und Schreiben von ZIP-Archiven.
Einzelheiten finden Sie unter https://libzip.org.</translation>
    </message>
    <message>
        <source>This software uses the zlib compression library.
See https://zlib.net for details.</source>
        <translation>Diese Software verwendet die Kompressionsbibliothek zlib.
Einzelheiten finden Sie unter https://zlib.net.</translation>
    </message>
</context>
<context>
    <name>tl::guided_tour_widget</name>
    <message>
        <source>Previous Tip</source>
        <translation>Vorheriger Tipp</translation>
    </message>
    <message>
        <source>Next Tip</source>
        <translation>Nächster Tipp</translation>
    </message>
</context>
<context>
    <name>tl::image_crossbreed</name>
    <message>
        <source>Out Of Memory while creating an image of %1 x %2 pixels</source>
        <translation>Nicht genügend Arbeitsspeicher für ein Bild mit %1 x %2 Pixeln</translation>
    </message>
    <message>
        <source>There seems to be not enough usable main memory (RAM) for an image of %1 x %2 pixels.
Try working with smaller images or try checking various settings to see what could cause such big images.</source>
        <translation>Es ist anscheinend nicht genügend nutzbarer Arbeitsspeicher (RAM) für ein Bild mit %1 x %2 Pixeln vorhanden.
Arbeiten Sie mit kleineren Bildern oder prüfen Sie, welche Einstellungen zu so großen Bildern führen könnten.</translation>
    </message>
</context>
<context>
    <name>tl::navigator_zoom_widget</name>
    <message>
        <source>Set the viewport zoom level to 100%</source>
        <translation>Zoomstufe der Ansicht auf 100% setzen</translation>
    </message>
    <message>
        <source>(each image pixel has the size of a screen pixel, &quot;1:1&quot;)</source>
        <translation>(jedes Bildpixel hat die Größe eines Bildschirmpixels, „1:1“)</translation>
    </message>
    <message>
        <source>Change the viewport zoom level to the selected percentage</source>
        <translation>Zoomstufe der Ansicht auf den gewählten Prozentwert ändern</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Button in Navigator panel</comment>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fix the image into the viewport</source>
        <translation>Bild in die Ansicht einpassen</translation>
    </message>
    <message>
        <source>Move to change the viewport zoom level</source>
        <translation>Verschieben, um die Zoomstufe der Ansicht zu ändern</translation>
    </message>
    <message>
        <source>Change the background brightness of the viewport</source>
        <translation>Hintergrundhelligkeit der Ansicht ändern</translation>
    </message>
    <message>
        <source>Open the external view.</source>
        <translation>Externe Ansicht öffnen.</translation>
    </message>
    <message>
        <source>The external view is a window that mirrors the viewport. It can be used e.g. to display a preview to the customer.</source>
        <translation>Die externe Ansicht ist ein Fenster, das die Ansicht spiegelt. Damit können Sie z. B. Ihrem Kunden eine Vorschau zeigen.</translation>
    </message>
</context>
<context>
    <name>tl::navigator_zoom_widget_2</name>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Button in Navigator panel</comment>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fit the image into the viewport</source>
        <translation>Bild in die Ansicht einpassen</translation>
    </message>
</context>
<context>
    <name>tl::shared_qimage</name>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation>Nicht genügend Arbeitsspeicher zum Erstellen eines Bildes.</translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation>Es ist anscheinend nicht genügend nutzbarer Speicher vorhanden.
Sie können mit kleineren Bildern arbeiten oder eine 64-Bit-Version dieses Programms verwenden, um das Problem zu vermeiden. %1 %2</translation>
    </message>
</context>
<context>
    <name>tl::widget_image_area</name>
    <message>
        <source>Toggles the display between original and modified image.</source>
        <translation>Schaltet die Anzeige zwischen Original und bearbeitetem Bild um.</translation>
    </message>
    <message>
        <source>Left mouse button just shows while holding it and right mouse button toggles view.</source>
        <translation>Die linke Maustaste zeigt es, solange sie gedrückt bleibt; die rechte Maustaste schaltet die Ansicht um.</translation>
    </message>
    <message>
        <source>Tries to read an image from the clipboard.</source>
        <translation>Versucht, ein Bild aus der Zwischenablage zu lesen.</translation>
    </message>
    <message>
        <source>Loads the previous image in the folder of the currently loaded image.</source>
        <translation>Lädt das vorherige Bild im Ordner des aktuell geladenen Bildes.</translation>
    </message>
    <message>
        <source>Opens a file load dialog.</source>
        <translation>Öffnet einen Dialog zum Laden einer Datei.</translation>
    </message>
    <message>
        <source>Loads the next image in the folder of the currently loaded image.</source>
        <translation>Lädt das nächste Bild im Ordner des aktuell geladenen Bildes.</translation>
    </message>
    <message>
        <source>Opens a save file dialog to save the image.</source>
        <translation>Öffnet einen Dialog zum Speichern des Bildes.</translation>
    </message>
    <message>
        <source>Image not loaded</source>
        <translation>Bild nicht geladen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder. Please choose an image file.</source>
        <translation>„%1“ ist ein Ordner. Bitte wählen Sie eine Bilddatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read as an image. The format may not be supported, the file may be damaged, or the image may be too large.</source>
        <translation>„%1“ konnte nicht als Bild gelesen werden. Möglicherweise wird das Format nicht unterstützt, die Datei ist beschädigt oder das Bild ist zu groß.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is too large to be shown.</source>
        <translation>„%1“ ist zu groß für die Anzeige.</translation>
    </message>
    <message>
        <source>All Supported Image Files</source>
        <translation>Alle unterstützten Bilddateien</translation>
    </message>
    <message>
        <source>Please select a file to open</source>
        <translation>Bitte wählen Sie eine Datei zum Öffnen aus</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is too large: it has %2 x %3 pixels, and at most %4 pixels (16384 x 16384) can be opened.</source>
        <translation>„%1“ ist zu groß: Es hat %2 x %3 Pixel, geöffnet werden können höchstens %4 Pixel (16384 x 16384).</translation>
    </message>
</context>
</TS>
