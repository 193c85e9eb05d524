<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>DialogEditCategory</name>
    <message>
        <source>Edit Category</source>
        <translation>Kategorie bearbeiten</translation>
    </message>
    <message>
        <source>Category Name:</source>
        <translation>Kategoriename:</translation>
    </message>
    <message>
        <source>Category name cannot be empty.</source>
        <translation>Der Kategoriename darf nicht leer sein.</translation>
    </message>
    <message>
        <source>A category with this name already exists.</source>
        <translation>Eine Kategorie mit diesem Namen ist bereits vorhanden.</translation>
    </message>
</context>
<context>
    <name>DialogEditPrompt</name>
    <message>
        <source>Duplicate instead of Edit</source>
        <translation>Stattdessen duplizieren</translation>
    </message>
    <message>
        <source>Add Prompt to Library</source>
        <translation>Prompt zur Bibliothek hinzufügen</translation>
    </message>
    <message>
        <source>Prompt Name:</source>
        <translation>Prompt-Name:</translation>
    </message>
    <message>
        <source>AI Model:</source>
        <translation>KI-Modell:</translation>
    </message>
    <message>
        <source>Aspect Ratio:</source>
        <translation>Seitenverhältnis:</translation>
    </message>
    <message>
        <source>Prompt:</source>
        <translation>Prompt:</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Kategorie:</translation>
    </message>
    <message>
        <source>Select Category</source>
        <translation>Kategorie auswählen</translation>
    </message>
    <message>
        <source>Enter new category name</source>
        <translation>Neuen Kategorienamen eingeben</translation>
    </message>
    <message>
        <source>Create new category</source>
        <translation>Neue Kategorie erstellen</translation>
    </message>
    <message>
        <source>Include Reference Images</source>
        <translation>Referenzbilder einbeziehen</translation>
    </message>
    <message>
        <source>Edit Prompt</source>
        <translation>Prompt bearbeiten</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Prompt Name</source>
        <translation>Prompt-Name</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>Please fill in all required fields: %1</source>
        <translation>Bitte füllen Sie alle Pflichtfelder aus: %1</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Nicht gespeichert</translation>
    </message>
    <message>
        <source>Click to toggle visibility for the current variant tab.</source>
        <translation>Klicken, um die Sichtbarkeit für den aktuellen Varianten-Tab umzuschalten.</translation>
    </message>
    <message>
        <source>Enable &quot;Include Reference Images&quot; to adjust per-tab visibility.</source>
        <translation>Aktivieren Sie „Referenzbilder einbeziehen“, um die Sichtbarkeit je Tab einzustellen.</translation>
    </message>
</context>
<context>
    <name>DialogPromptAI</name>
    <message>
        <source>AI Prompt Assistant</source>
        <translation>KI-Prompt-Assistent</translation>
    </message>
    <message>
        <source>Prompt Instruction:</source>
        <translation>Anweisung:</translation>
    </message>
    <message>
        <source>Please improve my prompt.</source>
        <translation>Bitte verbessere meinen Prompt.</translation>
    </message>
    <message>
        <source>Append system prompt:</source>
        <translation>System-Prompt anhängen:</translation>
    </message>
    <message>
        <source>New Prompt</source>
        <translation>Neuer Prompt</translation>
    </message>
    <message>
        <source>Edit Prompt</source>
        <translation>Prompt bearbeiten</translation>
    </message>
    <message>
        <source>Prompt:</source>
        <translation>Prompt:</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Apply &amp; Close</source>
        <translation>Anwenden &amp; Schließen</translation>
    </message>
    <message>
        <source>Text Model:</source>
        <translation>Textmodell:</translation>
    </message>
    <message>
        <source>New Prompt (★%1)</source>
        <translation>Neuer Prompt (★%1)</translation>
    </message>
    <message>
        <source>Edit Prompt (★%1)</source>
        <translation>Prompt bearbeiten (★%1)</translation>
    </message>
    <message>
        <source>Please enter specific instructions in the command field.</source>
        <translation>Bitte geben Sie im Anweisungsfeld konkrete Anweisungen ein.</translation>
    </message>
    <message>
        <source>Edit result</source>
        <translation>Ergebnis bearbeiten</translation>
    </message>
    <message>
        <source>Edit original</source>
        <translation>Original bearbeiten</translation>
    </message>
    <message>
        <source>Result prompt is empty, please use the buttons to generate Result first.</source>
        <translation>Der Ergebnis-Prompt ist leer. Bitte erzeugen Sie zuerst mit den Schaltflächen ein Ergebnis.</translation>
    </message>
    <message>
        <source>Error: API proxy or text model not available.</source>
        <translation>Fehler: API-Proxy oder Textmodell nicht verfügbar.</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Wird verarbeitet…</translation>
    </message>
    <message>
        <source>Error: Text model not available. Please try again later.</source>
        <translation>Fehler: Textmodell nicht verfügbar. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Text model not available. Please try again later.</source>
        <translation>Textmodell nicht verfügbar. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>An error occurred.</source>
        <translation>Ein Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Tab %1</source>
        <translation>Tab %1</translation>
    </message>
    <message>
        <source>Continue with single image edit?</source>
        <translation>Mit Einzelbildbearbeitung fortfahren?</translation>
    </message>
    <message>
        <source>The Multi Image Edit feature can&apos;t be used together with the Selection Crop or Replace feature.
Continue with single image edit?</source>
        <translation>Die Mehrfachbildbearbeitung kann nicht zusammen mit Zuschneiden oder Ersetzen der Auswahl verwendet werden.
Mit Einzelbildbearbeitung fortfahren?</translation>
    </message>
    <message>
        <source>Discard markings?</source>
        <translation>Markierungen verwerfen?</translation>
    </message>
    <message>
        <source>If you want to process multiple images at the same time, unfortunately, you won&apos;t be able to use in-image markings.
If you continue, your in-image markings will be deleted. Continue?</source>
        <translation>Wenn Sie mehrere Bilder gleichzeitig bearbeiten, können Sie leider keine Markierungen im Bild verwenden.
Wenn Sie fortfahren, werden Ihre Markierungen im Bild gelöscht. Fortfahren?</translation>
    </message>
    <message>
        <source>No AI model selected</source>
        <translation>Kein KI-Modell ausgewählt</translation>
    </message>
    <message>
        <source>You have to select an AI model.</source>
        <translation>Sie müssen ein KI-Modell auswählen.</translation>
    </message>
    <message>
        <source>No aspect ratio selected</source>
        <translation>Kein Seitenverhältnis ausgewählt</translation>
    </message>
    <message>
        <source>You have to select an aspect ratio.</source>
        <translation>Sie müssen ein Seitenverhältnis auswählen.</translation>
    </message>
    <message>
        <source>No prompt entered</source>
        <translation>Kein Prompt eingegeben</translation>
    </message>
    <message>
        <source>You have to enter a prompt for the AI where you describe what you want.</source>
        <translation>Sie müssen einen Prompt für die KI eingeben, in dem Sie beschreiben, was Sie möchten.</translation>
    </message>
    <message>
        <source>The following enabled tab(s) have no prompt: %1</source>
        <translation>Diese aktivierten Tabs haben keinen Prompt: %1</translation>
    </message>
    <message>
        <source>Switch on at least one tab to send a request.</source>
        <translation>Schalten Sie mindestens einen Tab ein, um eine Anfrage zu senden.</translation>
    </message>
    <message>
        <source>Nano Banana Pro or Flux.3 recommended</source>
        <translation>Nano Banana Pro oder Flux.3 empfohlen</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The following enabled tab(s) have no valid AI model selected: %1</source>
        <translation>Für diese aktivierten Tabs ist kein gültiges KI-Modell ausgewählt: %1</translation>
    </message>
    <message>
        <source>The following enabled tab(s) have no valid aspect ratio selected: %1</source>
        <translation>Für diese aktivierten Tabs ist kein gültiges Seitenverhältnis ausgewählt: %1</translation>
    </message>
    <message>
        <source>No image loaded</source>
        <translation>Kein Bild geladen</translation>
    </message>
    <message>
        <source>You have to load a main image to edit.</source>
        <translation>Sie müssen ein Hauptbild laden, um es zu bearbeiten.</translation>
    </message>
    <message>
        <source>Image Size Error</source>
        <translation>Fehler bei der Bildgröße</translation>
    </message>
    <message>
        <source>Aspect Ratio Error</source>
        <translation>Fehler beim Seitenverhältnis</translation>
    </message>
    <message>
        <source>AI Processing Error</source>
        <translation>Fehler bei der KI-Verarbeitung</translation>
    </message>
    <message>
        <source>The request for %1 could not be sent.</source>
        <translation>Die Anfrage für %1 konnte nicht gesendet werden.</translation>
    </message>
    <message>
        <source>The request could not be prepared:

%1</source>
        <translation>Die Anfrage konnte nicht vorbereitet werden:

%1</translation>
    </message>
    <message>
        <source>The request could not be prepared.</source>
        <translation>Die Anfrage konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Cancel Processing?</source>
        <translation>Verarbeitung abbrechen?</translation>
    </message>
    <message>
        <source>Do you really want to ignore the result of the AI processing?</source>
        <translation>Möchten Sie das Ergebnis der KI-Verarbeitung wirklich verwerfen?</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Save the image without annotations.</source>
        <translation>Bild ohne Anmerkungen speichern.</translation>
    </message>
    <message>
        <source>Resets the sliders to their default values.</source>
        <translation>Setzt die Schieberegler auf ihre Standardwerte zurück.</translation>
    </message>
    <message>
        <source>Disables the effects of this area.
Hotkey: Q</source>
        <translation>Schaltet die Wirkung dieses Bereichs aus.
Tastenkürzel: Q</translation>
    </message>
    <message>
        <source>Contrast: %1</source>
        <translation>Kontrast: %1</translation>
    </message>
    <message>
        <source>Decreases (to the left) or increases (to the right) the contrast of the image.</source>
        <translation>Verringert (nach links) oder erhöht (nach rechts) den Kontrast des Bildes.</translation>
    </message>
    <message>
        <source>Makes the contrast increase eight times as strong.</source>
        <translation>Macht die Kontrasterhöhung achtmal so stark.</translation>
    </message>
    <message>
        <source>Chroma: %1</source>
        <translation>Sättigung: %1</translation>
    </message>
    <message>
        <source>Decreases (to the left) or increases (to the right) the chroma (colorfulness) of the image.</source>
        <translation>Verringert (nach links) oder erhöht (nach rechts) die Sättigung (Farbigkeit) des Bildes.</translation>
    </message>
    <message>
        <source>Makes the chroma increase eight times as strong.</source>
        <translation>Macht die Sättigungserhöhung achtmal so stark.</translation>
    </message>
    <message>
        <source>Luminance: %1</source>
        <translation>Luminanz: %1</translation>
    </message>
    <message>
        <source>Decreases (to the left) or increases (to the right) the luminance of the image.</source>
        <translation>Verringert (nach links) oder erhöht (nach rechts) die Luminanz des Bildes.</translation>
    </message>
    <message>
        <source>Makes the luminance change eight times as strong.</source>
        <translation>Macht die Luminanzänderung achtmal so stark.</translation>
    </message>
    <message>
        <source>Quick Start</source>
        <translation>Schnellstart</translation>
    </message>
    <message>
        <source>My Prompt Library</source>
        <translation>Meine Prompts</translation>
    </message>
    <message>
        <source>Could not load the full prompt for editing.</source>
        <translation>Der vollständige Prompt konnte nicht zum Bearbeiten geladen werden.</translation>
    </message>
    <message>
        <source>Could not duplicate prompt &quot;%1&quot; in category &quot;%2&quot;.</source>
        <translation>Der Prompt „%1“ in der Kategorie „%2“ konnte nicht dupliziert werden.</translation>
    </message>
    <message>
        <source>Saving edited quick start prompt failed. Original prompt was kept.</source>
        <translation>Der bearbeitete Schnellstart-Prompt konnte nicht gespeichert werden. Der ursprüngliche Prompt bleibt erhalten.</translation>
    </message>
    <message>
        <source>Saving edited prompt failed. Original prompt was kept.</source>
        <translation>Der bearbeitete Prompt konnte nicht gespeichert werden. Der ursprüngliche Prompt bleibt erhalten.</translation>
    </message>
    <message>
        <source>AI processing is running</source>
        <translation>KI-Verarbeitung läuft</translation>
    </message>
    <message>
        <source>AI processing is running. If you close the application, newest results may be lost.</source>
        <translation>Die KI-Verarbeitung läuft. Wenn Sie die Anwendung schließen, gehen die neuesten Ergebnisse möglicherweise verloren.</translation>
    </message>
    <message>
        <source>Select Project Folder</source>
        <translation>Projektordner auswählen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>AI processing in progress</source>
        <translation>KI-Verarbeitung läuft</translation>
    </message>
    <message>
        <source>Please wait for the AI processing to finish before changing working folder.</source>
        <translation>Bitte warten Sie, bis die KI-Verarbeitung abgeschlossen ist, bevor Sie den Arbeitsordner wechseln.</translation>
    </message>
    <message>
        <source>Create (★8)</source>
        <translation>Erstellen (★8)</translation>
    </message>
    <message>
        <source>Select Aspect Ratio</source>
        <translation>Seitenverhältnis auswählen</translation>
    </message>
    <message>
        <source>Edit (★12)</source>
        <translation>Bearbeiten (★12)</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>True Size Editing</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>When enabled, the AI result is center-cropped to the original aspect ratio and scaled to the original image size.</source>
        <translation>Wenn aktiviert, wird das KI-Ergebnis mittig auf das ursprüngliche Seitenverhältnis zugeschnitten und auf die ursprüngliche Bildgröße skaliert.</translation>
    </message>
    <message>
        <source>Show settings dialog</source>
        <translation>Einstellungen anzeigen</translation>
    </message>
    <message>
        <source>Show informations about this program</source>
        <translation>Informationen über dieses Programm anzeigen</translation>
    </message>
    <message>
        <source>Remove BG</source>
        <translation>Freistellen</translation>
    </message>
    <message>
        <source>AI Upscale</source>
        <translation>KI-Hochskalieren</translation>
    </message>
    <message>
        <source>Create (★%1)</source>
        <translation>Erstellen (★%1)</translation>
    </message>
    <message>
        <source>Edit (★%1)</source>
        <translation>Bearbeiten (★%1)</translation>
    </message>
    <message>
        <source>Replace (★%1)</source>
        <translation>Ersetzen (★%1)</translation>
    </message>
    <message>
        <source>Crop (★%1)</source>
        <translation>Zuschneiden (★%1)</translation>
    </message>
    <message>
        <source>Edit to Ratio (★%1)</source>
        <translation>Im Seitenverhältnis (★%1)</translation>
    </message>
    <message>
        <source>Edit Original (★%1)</source>
        <translation>Original bearbeiten (★%1)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No image found in the clipboard or the drag and drop data.</source>
        <translation>In der Zwischenablage oder den gezogenen Daten wurde kein Bild gefunden.</translation>
    </message>
    <message>
        <source>No models available</source>
        <translation>Keine Modelle verfügbar</translation>
    </message>
    <message>
        <source>No models activated, check your settings.</source>
        <translation>Keine Modelle aktiviert, bitte prüfen Sie Ihre Einstellungen.</translation>
    </message>
    <message>
        <source>Activate More</source>
        <translation>Weitere aktivieren</translation>
    </message>
    <message>
        <source>Downloaded prompt data was empty.</source>
        <translation>Die heruntergeladenen Prompt-Daten waren leer.</translation>
    </message>
    <message>
        <source>Could not create a temporary file for the downloaded prompt.</source>
        <translation>Für den heruntergeladenen Prompt konnte keine temporäre Datei angelegt werden.</translation>
    </message>
    <message>
        <source>Could not write the downloaded prompt to a temporary file.</source>
        <translation>Der heruntergeladene Prompt konnte nicht in eine temporäre Datei geschrieben werden.</translation>
    </message>
    <message>
        <source>Downloaded prompt JSON passed validation but could not be loaded.</source>
        <translation>Das heruntergeladene Prompt-JSON ist gültig, konnte aber nicht geladen werden.</translation>
    </message>
    <message>
        <source>The prompt editor is not available.</source>
        <translation>Der Prompt-Editor ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Downloaded prompt JSON did not match the expected prompt format.</source>
        <translation>Das heruntergeladene Prompt-JSON entspricht nicht dem erwarteten Prompt-Format.</translation>
    </message>
    <message>
        <source>No prompt data</source>
        <translation>Keine Prompt-Daten</translation>
    </message>
    <message>
        <source>This image does not contain any prompt information in its metadata.</source>
        <translation>Die Metadaten dieses Bildes enthalten keine Prompt-Informationen.</translation>
    </message>
    <message>
        <source>Waiting for Photoshop</source>
        <translation>Warten auf Photoshop</translation>
    </message>
    <message>
        <source>Send to %1</source>
        <translation>An %1</translation>
    </message>
    <message>
        <source>Add from %1</source>
        <translation>Aus %1</translation>
    </message>
    <message>
        <source>Sending image to %1</source>
        <translation>Bild wird an %1 gesendet</translation>
    </message>
    <message>
        <source>Sending image to %1 failed</source>
        <translation>Senden des Bildes an %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to send the image to %1.
Please make sure %1 is running.%2</source>
        <translation>Das Bild konnte nicht an %1 gesendet werden.
Bitte stellen Sie sicher, dass %1 läuft.%2</translation>
    </message>
    <message>
        <source>Loading reference image from %1</source>
        <translation>Referenzbild wird aus %1 geladen</translation>
    </message>
    <message>
        <source>Loading from %1 failed</source>
        <translation>Laden aus %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Please choose a project folder first: the image from %1 is saved there.</source>
        <translation>Bitte wählen Sie zuerst einen Projektordner: Das Bild aus %1 wird dort gespeichert.</translation>
    </message>
    <message>
        <source>From-Photoshop-%1.png</source>
        <translation>Aus-Photoshop-%1.png</translation>
    </message>
    <message>
        <source>From-GIMP-%1.png</source>
        <translation>Aus-GIMP-%1.png</translation>
    </message>
    <message>
        <source>From-Affinity-%1.png</source>
        <translation>Aus-Affinity-%1.png</translation>
    </message>
    <message>
        <source>Failed to load an image/layer from %1.
Please make sure %1 is running and a document is open.%2</source>
        <translation>Es konnte kein Bild und keine Ebene aus %1 geladen werden.
Bitte stellen Sie sicher, dass %1 läuft und ein Dokument geöffnet ist.%2</translation>
    </message>
    <message>
        <source>Open prompt library folder</source>
        <translation>Ordner der Prompt-Bibliothek öffnen</translation>
    </message>
    <message>
        <source>Visual Inspiration</source>
        <translation>Visuelle Inspiration</translation>
    </message>
    <message>
        <source>Open quick start prompts</source>
        <translation>Schnellstart-Prompts öffnen</translation>
    </message>
    <message>
        <source>Select Category</source>
        <translation>Kategorie auswählen</translation>
    </message>
    <message>
        <source>Select Prompt</source>
        <translation>Prompt auswählen</translation>
    </message>
    <message>
        <source>Edit Category</source>
        <translation>Kategorie bearbeiten</translation>
    </message>
    <message>
        <source>Edit Prompt</source>
        <translation>Prompt bearbeiten</translation>
    </message>
    <message>
        <source>Could not move the prompt &quot;%1&quot; to the trash:
%2</source>
        <translation>Der Prompt „%1“ konnte nicht in den Papierkorb verschoben werden:
%2</translation>
    </message>
    <message>
        <source>Image System Prompt</source>
        <translation>Bild-System-Prompt</translation>
    </message>
    <message>
        <source>Append system prompt to all image generation prompts:</source>
        <translation>System-Prompt an alle Prompts zur Bilderzeugung anhängen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>AI Prompt Assistant</source>
        <translation>KI-Prompt-Assistent</translation>
    </message>
    <message>
        <source>No text models are currently available.</source>
        <translation>Derzeit sind keine Textmodelle verfügbar.</translation>
    </message>
    <message>
        <source>Could not find this prompt in Quick Start.</source>
        <translation>Dieser Prompt wurde im Schnellstart nicht gefunden.</translation>
    </message>
    <message>
        <source>Add Quick Start prompt</source>
        <translation>Schnellstart-Prompt hinzufügen</translation>
    </message>
    <message>
        <source>JSON prompts (*.json);;All files (*)</source>
        <translation>JSON-Prompts (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Could not read source file:
%1</source>
        <translation>Die Quelldatei konnte nicht gelesen werden:
%1</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <source>Could not write destination file:
%1</source>
        <translation>Die Zieldatei konnte nicht geschrieben werden:
%1</translation>
    </message>
    <message>
        <source>Prompt name must not be empty.</source>
        <translation>Der Prompt-Name darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Could not save card text for:
%1</source>
        <translation>Der Kartentext konnte nicht gespeichert werden für:
%1</translation>
    </message>
    <message>
        <source>Could not encode thumbnail for:
%1</source>
        <translation>Das Vorschaubild konnte nicht kodiert werden für:
%1</translation>
    </message>
    <message>
        <source>Could not save thumbnail for:
%1</source>
        <translation>Das Vorschaubild konnte nicht gespeichert werden für:
%1</translation>
    </message>
    <message>
        <source>The Multi Image Edit feature can&apos;t be used together with the image markings feature.
Continue with single image edit?</source>
        <translation>Die Mehrfachbildbearbeitung kann nicht zusammen mit Markierungen im Bild verwendet werden.
Mit Einzelbildbearbeitung fortfahren?</translation>
    </message>
    <message>
        <source>Could not save prompt &quot;%1&quot; in category &quot;%2&quot;.</source>
        <translation>Der Prompt „%1“ konnte nicht in der Kategorie „%2“ gespeichert werden.</translation>
    </message>
    <message>
        <source>Prompt already exists</source>
        <translation>Prompt bereits vorhanden</translation>
    </message>
    <message>
        <source>A prompt named &quot;%1&quot; already exists. Do you want to replace it?</source>
        <translation>Ein Prompt namens „%1“ ist bereits vorhanden. Möchten Sie ihn ersetzen?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Wird gespeichert…</translation>
    </message>
    <message>
        <source>Saving... please wait...</source>
        <translation>Wird gespeichert… bitte warten…</translation>
    </message>
    <message>
        <source>Save Image Failed</source>
        <translation>Bild konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>The image could not be saved to:

%1</source>
        <translation>Das Bild konnte nicht gespeichert werden unter:

%1</translation>
    </message>
    <message>
        <source>The project folder does not exist and could not be created:

%1</source>
        <translation>Der Projektordner existiert nicht und konnte nicht angelegt werden:

%1</translation>
    </message>
    <message>
        <source>The image from the visual inspiration tool could not be saved to:

%1</source>
        <translation>Das Bild aus der Visuellen Inspiration konnte nicht gespeichert werden unter:

%1</translation>
    </message>
    <message>
        <source>Show guided tour again</source>
        <translation>Geführte Tour erneut anzeigen</translation>
    </message>
    <message>
        <source>Watch tutorials</source>
        <translation>Tutorials ansehen</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Shortcuts:&lt;/h3&gt;
&lt;table&gt;
&lt;tr&gt;&lt;td&gt;Left arrow key or A:&lt;/td&gt;&lt;td&gt;Loads the previous image (sorted by name)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Right arrow key or D:&lt;/td&gt;&lt;td&gt;Loads the next image (sorted by name)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;CtXrl+0:&lt;/td&gt;&lt;td&gt;Fit image to view&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Alt+0:&lt;/td&gt;&lt;td&gt;Zoom to 1:1 (100%)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Z:&lt;/td&gt;&lt;td&gt;Zoom to 1:1 (100%) view at the mouse cursor&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Q:&lt;/td&gt;&lt;td&gt;Toggles the photo editing area (eye icon)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;W:&lt;/td&gt;&lt;td&gt;Toggles color limit highlight mode&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;CtXrl+C:&lt;/td&gt;&lt;td&gt;Copies the currently viewed image into the clipboard (without drawings)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;CtXrl+V:&lt;/td&gt;&lt;td&gt;Pastes an image from the clipboard&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;F2 or Enter or Return:&lt;/td&gt;&lt;td&gt;Rename the currently loaded image file.&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;F11:&lt;/td&gt;&lt;td&gt;Toggles fullscreen mode&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Escape:&lt;/td&gt;&lt;td&gt;Cancels dialog boxes, drawing mode and fullscreen mode. In this order one by one.&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Alt+I:&lt;/td&gt;&lt;td&gt;Toggles if image and monitor color profiles should be applied for the view&lt;/td&gt;&lt;/tr&gt;
&lt;/table&gt;
&lt;br&gt;&lt;br&gt;
</source>
        <translation>&lt;h3&gt;Tastenkürzel:&lt;/h3&gt;
&lt;table&gt;
&lt;tr&gt;&lt;td&gt;Pfeil links oder A:&lt;/td&gt;&lt;td&gt;Lädt das vorherige Bild (nach Namen sortiert)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Pfeil rechts oder D:&lt;/td&gt;&lt;td&gt;Lädt das nächste Bild (nach Namen sortiert)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;StXrg+0:&lt;/td&gt;&lt;td&gt;Bild in Ansicht einpassen&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Alt+0:&lt;/td&gt;&lt;td&gt;Auf 1:1 (100%) zoomen&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Z:&lt;/td&gt;&lt;td&gt;Am Mauszeiger auf 1:1 (100%) zoomen&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Q:&lt;/td&gt;&lt;td&gt;Schaltet den Fotobearbeitungsbereich um (Augensymbol)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;W:&lt;/td&gt;&lt;td&gt;Schaltet die Hervorhebung der Farbgrenzen um&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;StXrg+C:&lt;/td&gt;&lt;td&gt;Kopiert das angezeigte Bild in die Zwischenablage (ohne Zeichnungen)&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;StXrg+V:&lt;/td&gt;&lt;td&gt;Fügt ein Bild aus der Zwischenablage ein&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;F2, Enter oder Eingabe:&lt;/td&gt;&lt;td&gt;Benennt die geladene Bilddatei um.&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;F11:&lt;/td&gt;&lt;td&gt;Schaltet den Vollbildmodus um&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Esc:&lt;/td&gt;&lt;td&gt;Bricht Dialoge, Zeichenmodus und Vollbildmodus ab, einzeln in dieser Reihenfolge.&lt;/td&gt;&lt;/tr&gt;
&lt;tr&gt;&lt;td&gt;Alt+I:&lt;/td&gt;&lt;td&gt;Schaltet um, ob Bild- und Monitor-Farbprofile für die Ansicht angewendet werden&lt;/td&gt;&lt;/tr&gt;
&lt;/table&gt;
&lt;br&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>Highlights all completely black (0,0,0) and white (255,255,255) pixels with a red hatching
and when at least one color channel is 0 or 255 with a red-green-blue hatching.
Hotkey: W</source>
        <translation>Hebt alle vollständig schwarzen (0,0,0) und weißen (255,255,255) Pixel mit roter Schraffur hervor
und Pixel, bei denen mindestens ein Farbkanal 0 oder 255 ist, mit rot-grün-blauer Schraffur.
Tastenkürzel: W</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>If the resolution indicator is orange the resolution of your image does not match the selected AI model ideally:
- If your selected AI model delivers a lower resolution than the image, you may get blurry results.
- If your selected AI model delivers a higher resolution than the image, you may be able to save tokens
  or processing time by selecting an AI model with a lower resolution.
- If the indicator is white, the selected AI model fits to the resolution.</source>
        <translation>Ist die Auflösungsanzeige orange, passt die Auflösung Ihres Bildes nicht ideal zum ausgewählten KI-Modell:
- Liefert das ausgewählte KI-Modell eine geringere Auflösung als das Bild, werden die Ergebnisse möglicherweise unscharf.
- Liefert das ausgewählte KI-Modell eine höhere Auflösung als das Bild, können Sie mit einem KI-Modell geringerer
  Auflösung eventuell Token oder Rechenzeit sparen.
- Ist die Anzeige weiß, passt das ausgewählte KI-Modell zur Auflösung.</translation>
    </message>
    <message>
        <source>Multi Image Edit Mode. Similar to the normal Edit button but edits all marked images
and uses the selected aspect ratio instead of the aspect ratio of the main image.</source>
        <translation>Mehrfachbildbearbeitung. Wie die normale Schaltfläche „Bearbeiten“, bearbeitet aber alle markierten Bilder
und verwendet das ausgewählte Seitenverhältnis statt des Seitenverhältnisses des Hauptbilds.</translation>
    </message>
    <message>
        <source>Multi Image Edit Mode. Just like the normal Edit button but edits all marked images.</source>
        <translation>Mehrfachbildbearbeitung. Genau wie die normale Schaltfläche „Bearbeiten“, bearbeitet aber alle markierten Bilder.</translation>
    </message>
    <message>
        <source>Only send the part within the selection to the AI. The rest of the image will be ignored.
Any reference images are also included, and the AI is guided by the aspect ratio of the main image.
</source>
        <translation>Nur den Teil innerhalb der Auswahl an die KI senden. Der Rest des Bildes wird ignoriert.
Referenzbilder werden ebenfalls gesendet, und die KI orientiert sich am Seitenverhältnis des Hauptbilds.
</translation>
    </message>
    <message>
        <source>Only send the part within the selection to the AI, and the result will then be placed within this selection.
Any reference images are also included, and the AI is guided by the aspect ratio of the main image.
</source>
        <translation>Nur den Teil innerhalb der Auswahl an die KI senden; das Ergebnis wird dann in diese Auswahl eingesetzt.
Referenzbilder werden ebenfalls gesendet, und die KI orientiert sich am Seitenverhältnis des Hauptbilds.
</translation>
    </message>
    <message>
        <source>Creates a new image using any selected reference images and the selected aspect ratio. The main image is not used in this process.</source>
        <translation>Erstellt ein neues Bild aus den ausgewählten Referenzbildern im ausgewählten Seitenverhältnis. Das Hauptbild wird dabei nicht verwendet.</translation>
    </message>
    <message>
        <source>Includes the main image and processes it.
Any reference images are also included, and the AI is guided by the aspect ratio of the main image.
</source>
        <translation>Bezieht das Hauptbild ein und bearbeitet es.
Referenzbilder werden ebenfalls gesendet, und die KI orientiert sich am Seitenverhältnis des Hauptbilds.
</translation>
    </message>
    <message>
        <source>Choose
Workspace</source>
        <translation>Arbeitsbereich
wählen</translation>
    </message>
    <message>
        <source>Choose
AI Model and
Aspect Ratio</source>
        <translation>KI-Modell und
Seitenverhältnis
wählen</translation>
    </message>
    <message>
        <source>Watch Tutorials or Reopen
this Guided Tour here.</source>
        <translation>Hier Tutorials ansehen oder
diese Tour erneut starten.</translation>
    </message>
    <message>
        <source>Drag &amp; Drop
Reference
Images here.</source>
        <translation>Referenzbilder
hierher
ziehen.</translation>
    </message>
    <message>
        <source>&quot;Edit&quot; includes the main image,
while &quot;Create&quot; does not.
Reference images are always sent.</source>
        <translation>„Bearbeiten“ bezieht
das Hauptbild ein,
„Erstellen“ nicht.
Referenzbilder werden
immer gesendet.</translation>
    </message>
    <message>
        <source>Make in-image annotations
to tell the AI what to do.</source>
        <translation>Markieren Sie im Bild,
was die KI tun soll.</translation>
    </message>
    <message>
        <source>Save good prompts
to your library.</source>
        <translation>Gute Prompts
speichern Sie in
der Bibliothek.</translation>
    </message>
    <message>
        <source>Use tabs to use different
prompts, aspect ratios, AI models
or reference images in parallel.</source>
        <translation>Nutzen Sie Tabs für parallele
Prompts, Seitenverhältnisse, KI-Modelle
oder Referenzbilder.</translation>
    </message>
    <message>
        <source>Make simple edits to your image without AI.
Don&apos;t forget to save the result via the disk icon.</source>
        <translation>Bearbeiten Sie Ihr Bild
einfach ohne KI.
Speichern Sie das Ergebnis
über das Diskettensymbol.</translation>
    </message>
    <message>
        <source>Find used prompts
in your history.</source>
        <translation>Verwendete Prompts
finden Sie im Verlauf.</translation>
    </message>
    <message>
        <source>Close Ref View</source>
        <translation>Referenzansicht schließen</translation>
    </message>
    <message>
        <source>Close Quick Start</source>
        <translation>Schnellstart schließen</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Light Gray</source>
        <translation>Hellgrau</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>Dark Gray</source>
        <translation>Dunkelgrau</translation>
    </message>
    <message>
        <source>Very Dark Gray</source>
        <translation>Sehr dunkles Grau</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Reset Drawing?</source>
        <translation>Zeichnung zurücksetzen?</translation>
    </message>
    <message>
        <source>Do you really want to clear all drawn texts and pen markings?</source>
        <translation>Möchten Sie wirklich alle gezeichneten Texte und Stiftmarkierungen löschen?</translation>
    </message>
    <message>
        <source>Get Image Failed</source>
        <translation>Bild konnte nicht abgerufen werden</translation>
    </message>
    <message>
        <source>The image could not be loaded.</source>
        <translation>Das Bild konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Get Prompt Failed</source>
        <translation>Prompt konnte nicht abgerufen werden</translation>
    </message>
    <message>
        <source>The prompt could not be loaded.</source>
        <translation>Der Prompt konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>AI Watermark</source>
        <translation>KI-Wasserzeichen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keines</translation>
    </message>
    <message>
        <source>The file can&apos;t be renamed to &quot;%1&quot;: a file name can&apos;t be empty, &quot;.&quot; or &quot;..&quot;, and can&apos;t contain &quot;/&quot; or &quot;\&quot;.</source>
        <translation>Die Datei kann nicht in „%1“ umbenannt werden: Ein Dateiname darf nicht leer, „.“ oder „..“ sein und kein „/“ oder „\“ enthalten.</translation>
    </message>
    <message>
        <source>An unknown error occurred during AI processing.</source>
        <translation>Bei der KI-Verarbeitung ist ein unbekannter Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>The server returned an error:

%1</source>
        <translation>Der Server hat einen Fehler gemeldet:

%1</translation>
    </message>
    <message>
        <source>No image was returned from the server.</source>
        <translation>Der Server hat kein Bild zurückgegeben.</translation>
    </message>
    <message>
        <source>Save AI Result Failed</source>
        <translation>KI-Ergebnis konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>One of the AI result images could not be saved to:

%1</source>
        <translation>Eines der KI-Ergebnisbilder konnte nicht gespeichert werden unter:

%1</translation>
    </message>
    <message>
        <source>Main image</source>
        <translation>Hauptbild</translation>
    </message>
    <message>
        <source>Reference Image Size Error</source>
        <translation>Fehler bei der Größe des Referenzbilds</translation>
    </message>
    <message>
        <source>Reference Image Aspect Ratio Error</source>
        <translation>Fehler beim Seitenverhältnis des Referenzbilds</translation>
    </message>
    <message>
        <source>Reference image %1</source>
        <translation>Referenzbild %1</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>%1 size is too small. Minimum size is %2x%3 pixels, but %1 is %4x%5 pixels.</source>
        <translation>%1: Größe zu klein. Die Mindestgröße beträgt %2x%3 Pixel, %1 hat aber %4x%5 Pixel.</translation>
    </message>
    <message>
        <source>%1 aspect ratio is too small. Minimum aspect ratio is %2:1, but %1 aspect ratio is %3:1.</source>
        <translation>%1: Seitenverhältnis zu klein. Das kleinste Seitenverhältnis ist %2:1, das von %1 aber %3:1.</translation>
    </message>
    <message>
        <source>%1 aspect ratio is too large. Maximum aspect ratio is %2:1, but %1 aspect ratio is %3:1.</source>
        <translation>%1: Seitenverhältnis zu groß. Das größte Seitenverhältnis ist %2:1, das von %1 aber %3:1.</translation>
    </message>
    <message>
        <source>This shows how many GenAI tokens you have used/have available.</source>
        <translation>Zeigt, wie viele GenAI-Token Sie verbraucht haben bzw. insgesamt zur Verfügung haben.</translation>
    </message>
    <message>
        <source>Your current subscription: %1</source>
        <translation>Ihr aktuelles Abonnement: %1</translation>
    </message>
    <message>
        <source>Tokens: %1/%2</source>
        <translation>Token: %1/%2</translation>
    </message>
    <message>
        <source>Image not loaded</source>
        <translation>Bild nicht geladen</translation>
    </message>
    <message>
        <source>Project folder not found</source>
        <translation>Projektordner nicht gefunden</translation>
    </message>
    <message>
        <source>The project folder &quot;%1&quot; no longer exists. Please choose a folder for the pasted image.</source>
        <translation>Der Projektordner „%1“ existiert nicht mehr. Bitte wählen Sie einen Ordner für das eingefügte Bild.</translation>
    </message>
    <message>
        <source>Could not rename the category &quot;%1&quot; to &quot;%2&quot;.</source>
        <translation>Die Kategorie „%1“ konnte nicht in „%2“ umbenannt werden.</translation>
    </message>
    <message>
        <source>Metadata Not Saved</source>
        <translation>Metadaten nicht gespeichert</translation>
    </message>
    <message>
        <source>The image was saved to:

%1

but its prompt and model could not be written into it.</source>
        <translation>Das Bild wurde gespeichert unter:

%1

Prompt und Modell konnten aber nicht hineingeschrieben werden.</translation>
    </message>
    <message>
        <source>Save Image from Visual Inspiration Tool Failed</source>
        <translation>Bild aus der Visuellen Inspiration konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>AI Result Saved Elsewhere</source>
        <translation>KI-Ergebnis an anderer Stelle gespeichert</translation>
    </message>
    <message>
        <source>The AI result could not be saved in the project folder:

%1

It was saved to:

%2</source>
        <translation>Das KI-Ergebnis konnte nicht im Projektordner gespeichert werden:

%1

Es wurde gespeichert unter:

%2</translation>
    </message>
    <message>
        <source>Please wait for the AI processing to finish before loading another image.</source>
        <translation>Bitte warten Sie, bis die KI-Verarbeitung abgeschlossen ist, bevor Sie ein anderes Bild laden.</translation>
    </message>
    <message>
        <source>Prompt History</source>
        <translation>Prompt-Verlauf</translation>
    </message>
    <message>
        <source>Could not delete the history entry&apos;s file:
%1</source>
        <translation>Die Datei des Verlaufseintrags konnte nicht gelöscht werden:
%1</translation>
    </message>
    <message>
        <source>The prompt file was changed by another program since it was opened, so your changes were not saved over it. Save again to replace that version with yours.</source>
        <translation>Die Prompt-Datei wurde seit dem Öffnen von einem anderen Programm geändert, daher wurden Ihre Änderungen nicht darüber gespeichert. Speichern Sie erneut, um jene Fassung durch Ihre zu ersetzen.</translation>
    </message>
    <message>
        <source>Currently, only the %1 and %2 models deliver results consistent enough that, once the result is adjusted, there is usually no visible transition. We recommend choosing a %1 or %2 model for this feature.</source>
        <translation>Derzeit liefern nur die Modelle %1 und %2 so einheitliche Ergebnisse, dass nach dem Einpassen des Ergebnisses meist kein Übergang zu sehen ist. Wir empfehlen, für diese Funktion ein Modell %1 oder %2 zu wählen.</translation>
    </message>
    <message>
        <source>The prompt could not be added to the history in:

%1

The disk may be full.</source>
        <translation>Der Prompt konnte nicht in den Verlauf aufgenommen werden in:

%1

Der Datenträger ist möglicherweise voll.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The settings could not be saved to:

%1

The disk may be full. The settings saved before are kept.</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden in:

%1

Der Datenträger ist möglicherweise voll. Die zuvor gespeicherten Einstellungen bleiben erhalten.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quick Start</source>
        <translation>Schnellstart</translation>
    </message>
    <message>
        <source>File does not exist:
%1</source>
        <translation>Die Datei existiert nicht:
%1</translation>
    </message>
</context>
<context>
    <name>QuickStartGridWidget</name>
    <message>
        <source>Add Quick Start prompt</source>
        <translation>Schnellstart-Prompt hinzufügen</translation>
    </message>
    <message>
        <source>Choose a JSON file to copy into Quick Start</source>
        <translation>JSON-Datei zum Kopieren in den Schnellstart auswählen</translation>
    </message>
</context>
<context>
    <name>QuickStartPromptModel</name>
    <message>
        <source>Uncategorized</source>
        <translation>Ohne Kategorie</translation>
    </message>
</context>
<context>
    <name>QuickStartTileWidget</name>
    <message>
        <source>Edit Prompt</source>
        <translation>Prompt bearbeiten</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Save name</source>
        <translation>Namen speichern</translation>
    </message>
    <message>
        <source>Save description</source>
        <translation>Beschreibung speichern</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
</context>
<context>
    <name>SystemPromptWidget</name>
    <message>
        <source>Create system prompt</source>
        <translation>System-Prompt erstellen</translation>
    </message>
    <message>
        <source>Close system prompt editor</source>
        <translation>System-Prompt-Editor schließen</translation>
    </message>
    <message>
        <source>Please fill in both name and system prompt text.</source>
        <translation>Bitte geben Sie einen Namen und den Text des System-Prompts ein.</translation>
    </message>
    <message>
        <source>Select system prompt</source>
        <translation>System-Prompt auswählen</translation>
    </message>
    <message>
        <source>System Prompt Name</source>
        <translation>Name des System-Prompts</translation>
    </message>
    <message>
        <source>Save system prompt</source>
        <translation>System-Prompt speichern</translation>
    </message>
    <message>
        <source>System Prompt Text:</source>
        <translation>Text des System-Prompts:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>Edit System Prompt</source>
        <translation>System-Prompt bearbeiten</translation>
    </message>
    <message>
        <source>Delete System Prompt</source>
        <translation>System-Prompt löschen</translation>
    </message>
    <message>
        <source>The system prompt could not be saved.</source>
        <translation>Der System-Prompt konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>VisualizerWidget</name>
    <message>
        <source>The full-size image payload could not be decoded.</source>
        <translation>Die Bilddaten in voller Größe konnten nicht dekodiert werden.</translation>
    </message>
    <message>
        <source>Upload Image</source>
        <translation>Bild hochladen</translation>
    </message>
    <message>
        <source>Take Main Image</source>
        <translation>Mit Hauptbild</translation>
    </message>
    <message>
        <source>Get Image</source>
        <translation>Bild holen</translation>
    </message>
    <message>
        <source>Get Prompt</source>
        <translation>Prompt holen</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Motiv</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Ähnlich</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Zufällig</translation>
    </message>
    <message>
        <source>Load Customer Image</source>
        <translation>Kundenbild laden</translation>
    </message>
    <message>
        <source>All Supported Image Files</source>
        <translation>Alle unterstützten Bilddateien</translation>
    </message>
    <message>
        <source>The server response did not include image data.</source>
        <translation>Die Antwort des Servers enthielt keine Bilddaten.</translation>
    </message>
    <message>
        <source>The full-size image request failed.</source>
        <translation>Die Anfrage nach dem Bild in voller Größe ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Downloaded prompt data did not contain a readable prompt text field.</source>
        <translation>Die heruntergeladenen Prompt-Daten enthielten kein lesbares Prompt-Textfeld.</translation>
    </message>
    <message>
        <source>The prompt request failed.</source>
        <translation>Die Prompt-Anfrage ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Get Image (★%1)</source>
        <translation>Bild holen (★%1)</translation>
    </message>
    <message>
        <source>Get Prompt (★%1)</source>
        <translation>Prompt holen (★%1)</translation>
    </message>
    <message>
        <source>Picture Not Usable</source>
        <translation>Bild nicht verwendbar</translation>
    </message>
    <message>
        <source>A picture of %1 x %2 pixels cannot be used to find similar images.</source>
        <translation>Ein Bild mit %1 x %2 Pixeln kann nicht für die Suche nach ähnlichen Bildern verwendet werden.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture:

%1</source>
        <translation>Die Datei konnte nicht als Bild gelesen werden:

%1</translation>
    </message>
</context>
<context>
    <name>dialog_settings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Custom Background Color:</source>
        <translation>Eigene Hintergrundfarbe:</translation>
    </message>
    <message>
        <source>Prompt History Limit:</source>
        <translation>Länge des Prompt-Verlaufs:</translation>
    </message>
    <message>
        <source>Save Prompt in Metadata</source>
        <translation>Prompt in den Metadaten speichern</translation>
    </message>
    <message>
        <source>If enabled, the prompt for the AI is saved into the image metadata.</source>
        <translation>Wenn aktiviert, wird der Prompt für die KI in den Metadaten des Bildes gespeichert.</translation>
    </message>
    <message>
        <source>Save AI Model in Metadata</source>
        <translation>KI-Modell in den Metadaten speichern</translation>
    </message>
    <message>
        <source>If enabled, the AI Model used to generate the image is saved into the image metadata.</source>
        <translation>Wenn aktiviert, wird das KI-Modell, mit dem das Bild erzeugt wurde, in den Metadaten des Bildes gespeichert.</translation>
    </message>
    <message>
        <source>Thumbnail sorting:</source>
        <translation>Sortierung der Vorschaubilder:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Creation time (youngest left)</source>
        <translation>Erstellungszeit (neueste links)</translation>
    </message>
    <message>
        <source>Creation time (oldest left)</source>
        <translation>Erstellungszeit (älteste links)</translation>
    </message>
    <message>
        <source>Modification time (youngest left)</source>
        <translation>Änderungszeit (neueste links)</translation>
    </message>
    <message>
        <source>Modification time (oldest left)</source>
        <translation>Änderungszeit (älteste links)</translation>
    </message>
    <message>
        <source>When deleting a file:</source>
        <translation>Beim Löschen einer Datei:</translation>
    </message>
    <message>
        <source>Move to trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Delete permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Photoshop Version:</source>
        <translation>Photoshop-Version:</translation>
    </message>
    <message>
        <source>Transfer full resolution images from Photoshop</source>
        <translation>Bilder in voller Auflösung aus Photoshop übertragen</translation>
    </message>
    <message>
        <source>If you use the image only for color correction purposes uncheck this box for faster image transfer.
If you want to use the color graded image you can check this box to get the full resolution image from Photoshop (be prepared to wait several seconds).</source>
        <translation>Wenn Sie das Bild nur zur Farbkorrektur verwenden, lassen Sie dieses Kästchen für eine schnellere Übertragung leer.
Wenn Sie das farbkorrigierte Bild verwenden möchten, kreuzen Sie es an, um das Bild in voller Auflösung aus Photoshop zu erhalten (das kann einige Sekunden dauern).</translation>
    </message>
    <message>
        <source>Activated AI Models:</source>
        <translation>Aktivierte KI-Modelle:</translation>
    </message>
    <message>
        <source>&lt;div style=&quot;color:#FF8080;&quot;&gt;Warning: Black Forest Labs reserves very extensive rights&lt;br&gt;to the images you send to their Flux AI models.&lt;br&gt;This includes, among other things, AI model training. See:&lt;/div&gt;</source>
        <translation>&lt;div style=&quot;color:#FF8080;&quot;&gt;Warnung: Black Forest Labs behält sich sehr weitreichende Rechte&lt;br&gt;an den Bildern vor, die Sie an die Flux-KI-Modelle senden.&lt;br&gt;Dazu gehört unter anderem das Training von KI-Modellen. Siehe:&lt;/div&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Invalid Prompt History Limit</source>
        <translation>Ungültige Länge des Prompt-Verlaufs</translation>
    </message>
    <message>
        <source>Prompt History Limit must be a number between 10 and 10000.</source>
        <translation>Die Länge des Prompt-Verlaufs muss eine Zahl zwischen 10 und 10000 sein.</translation>
    </message>
    <message>
        <source>Delete Prompt History Items</source>
        <translation>Einträge des Prompt-Verlaufs löschen</translation>
    </message>
    <message>
        <source>Reducing the prompt history limit to %1 will delete %2 history items.

Do you want to continue?</source>
        <translation>Wenn Sie die Länge des Prompt-Verlaufs auf %1 verringern, werden %2 Einträge des Verlaufs gelöscht.

Möchten Sie fortfahren?</translation>
    </message>
</context>
<context>
    <name>photoshop_api</name>
    <message>
        <source>Please also check in &quot;System Settings&quot; → &quot;Privacy &amp; Security&quot; → &quot;Automation&quot; that %1 is allowed to control Photoshop.</source>
        <translation>Bitte prüfen Sie auch unter „Systemeinstellungen“ → „Datenschutz &amp; Sicherheit“ → „Automation“, ob %1 Photoshop steuern darf.</translation>
    </message>
    <message>
        <source>Photoshop does not run on this system, so %1 cannot exchange images with it here.</source>
        <translation>Photoshop läuft nicht auf diesem System, daher kann %1 hier keine Bilder damit austauschen.</translation>
    </message>
</context>
<context>
    <name>tl::PromptBox</name>
    <message>
        <source>Prompt settings</source>
        <translation>Prompt-Einstellungen</translation>
    </message>
    <message>
        <source>AI Prompt Assistant</source>
        <translation>KI-Prompt-Assistent</translation>
    </message>
    <message>
        <source>Add prompt to library</source>
        <translation>Prompt zur Bibliothek hinzufügen</translation>
    </message>
    <message>
        <source>Load prompt from picture</source>
        <translation>Prompt aus Bild laden</translation>
    </message>
    <message>
        <source>Prompt history</source>
        <translation>Prompt-Verlauf</translation>
    </message>
    <message>
        <source>Type your prompt here...</source>
        <translation>Prompt hier eingeben…</translation>
    </message>
    <message>
        <source>Add prompt variant tab</source>
        <translation>Tab für Prompt-Variante hinzufügen</translation>
    </message>
    <message>
        <source>Disable tab</source>
        <translation>Tab deaktivieren</translation>
    </message>
    <message>
        <source>Enable tab</source>
        <translation>Tab aktivieren</translation>
    </message>
    <message>
        <source>Close tab</source>
        <translation>Tab schließen</translation>
    </message>
    <message>
        <source>Duplicate tab</source>
        <translation>Tab duplizieren</translation>
    </message>
    <message>
        <source>Close All Tabs</source>
        <translation>Alle Tabs schließen</translation>
    </message>
    <message>
        <source>Close All Except This</source>
        <translation>Alle anderen Tabs schließen</translation>
    </message>
</context>
<context>
    <name>tl::SystemPromptFileStore</name>
    <message>
        <source>The system prompt &quot;%1&quot; was changed by another program since it was loaded, so your changes were not saved over it. Save again to replace that version with yours.</source>
        <translation>Der System-Prompt „%1“ wurde seit dem Laden von einem anderen Programm geändert, daher wurden Ihre Änderungen nicht darüber gespeichert. Speichern Sie erneut, um jene Fassung durch Ihre zu ersetzen.</translation>
    </message>
</context>
<context>
    <name>tl::photoshop_version_selector</name>
    <message>
        <source>System Default</source>
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>System Default (%1)</source>
        <translation>Systemstandard (%1)</translation>
    </message>
    <message>
        <source>Unknown PS Version (%1)</source>
        <translation>Unbekannte PS-Version (%1)</translation>
    </message>
    <message>
        <source>Photoshop Version</source>
        <translation>Photoshop-Version</translation>
    </message>
</context>
<context>
    <name>vireo::start_up</name>
    <message>
        <source>%1 is already running with the same prompts and history (process %2).

Switch to that window, or quit it before starting %1 again.</source>
        <translation>%1 läuft bereits mit denselben Prompts und demselben Verlauf (Prozess %2).

Wechseln Sie zu jenem Fenster oder beenden Sie es, bevor Sie %1 erneut starten.</translation>
    </message>
    <message>
        <source>%1 could not lock its data folder:

%2

The disk may be full. A second copy of %1 started now would not be stopped, and the two would overwrite each other&apos;s saves.</source>
        <translation>%1 konnte seinen Datenordner nicht sperren:

%2

Der Datenträger ist möglicherweise voll. Eine jetzt gestartete zweite Kopie von %1 würde nicht aufgehalten, und beide würden gegenseitig ihre Speicherungen überschreiben.</translation>
    </message>
</context>
<context>
    <name>widget_reference</name>
    <message>
        <source>Too many reference images for this AI. Deactivate another image or choose a different AI.</source>
        <translation>Zu viele Referenzbilder für diese KI. Deaktivieren Sie ein anderes Bild oder wählen Sie eine andere KI.</translation>
    </message>
    <message>
        <source>Delete reference image</source>
        <translation>Referenzbild löschen</translation>
    </message>
    <message>
        <source>Disable reference image</source>
        <translation>Referenzbild deaktivieren</translation>
    </message>
    <message>
        <source>Enable reference image</source>
        <translation>Referenzbild aktivieren</translation>
    </message>
    <message>
        <source>Reference image limit</source>
        <translation>Höchstzahl an Referenzbildern</translation>
    </message>
    <message>
        <source>Reference %1</source>
        <translation>Referenz %1</translation>
    </message>
    <message>
        <source>Add

or Drag
image here</source>
        <translation>Hinzufügen

oder Bild
hierher ziehen</translation>
    </message>
    <message>
        <source>Load Reference Image</source>
        <translation>Referenzbild laden</translation>
    </message>
    <message>
        <source>All Supported Image Files</source>
        <translation>Alle unterstützten Bilddateien</translation>
    </message>
    <message>
        <source>Show in View</source>
        <translation>In der Ansicht zeigen</translation>
    </message>
    <message>
        <source>Show in File Browser</source>
        <translation>Im Dateibrowser anzeigen</translation>
    </message>
    <message>
        <source>Copy to project folder</source>
        <translation>In den Projektordner kopieren</translation>
    </message>
</context>
<context>
    <name>widget_thumbnail</name>
    <message>
        <source>Load %1
Hold Ctrl to select multiple files for the multi image edit mode.
Hold Shift to select all files from the last selected file to the clicked one.
Hold both to additionally select a range without deselecting those outside.</source>
        <translation>%1 laden
Halten Sie Strg gedrückt, um mehrere Dateien für die Mehrfachbildbearbeitung auszuwählen.
Halten Sie Umschalt gedrückt, um alle Dateien von der zuletzt ausgewählten bis zur angeklickten auszuwählen.
Halten Sie beide gedrückt, um zusätzlich einen Bereich auszuwählen, ohne die übrige Auswahl aufzuheben.</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Rename file</source>
        <translation>Datei umbenennen</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Datei löschen</translation>
    </message>
    <message>
        <source>Thumbnail sorting</source>
        <translation>Sortierung der Vorschaubilder</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Creation time (youngest left)</source>
        <translation>Erstellungszeit (neueste links)</translation>
    </message>
    <message>
        <source>Creation time (oldest left)</source>
        <translation>Erstellungszeit (älteste links)</translation>
    </message>
    <message>
        <source>Modification time (youngest left)</source>
        <translation>Änderungszeit (neueste links)</translation>
    </message>
    <message>
        <source>Modification time (oldest left)</source>
        <translation>Änderungszeit (älteste links)</translation>
    </message>
    <message>
        <source>Resolution: %1x%2</source>
        <translation>Auflösung: %1x%2</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modell: %1</translation>
    </message>
    <message>
        <source>Rename to</source>
        <translation>Umbenennen in</translation>
    </message>
    <message>
        <source>Rename to:</source>
        <translation>Umbenennen in:</translation>
    </message>
    <message>
        <source>File can&apos;t be renamed</source>
        <translation>Datei kann nicht umbenannt werden</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Datei bereits vorhanden</translation>
    </message>
    <message>
        <source>The file can&apos;t be renamed to the following name because a file with that name already exists:
%1</source>
        <translation>Die Datei kann nicht in diesen Namen umbenannt werden, weil bereits eine Datei mit diesem Namen vorhanden ist:
%1</translation>
    </message>
    <message>
        <source>Move File to Trash?</source>
        <translation>Datei in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Do you really want to move this file to the trash?</source>
        <translation>Möchten Sie diese Datei wirklich in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Failed to move &quot;%1&quot; to trash.</source>
        <translation>„%1“ konnte nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <source>Permanently Delete File?</source>
        <translation>Datei endgültig löschen?</translation>
    </message>
    <message>
        <source>Do you really want to permanently delete this file?</source>
        <translation>Möchten Sie diese Datei wirklich endgültig löschen?</translation>
    </message>
    <message>
        <source>Failed to delete &quot;%1&quot;.</source>
        <translation>„%1“ konnte nicht gelöscht werden.</translation>
    </message>
</context>
</TS>
