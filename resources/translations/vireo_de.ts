<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>MainWindow</name>
    <message>
        <source>Open a project folder to start.</source>
        <translation>Öffnen Sie einen Projektordner, um zu beginnen.</translation>
    </message>
</context>
</TS>