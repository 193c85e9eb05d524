<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>loomhub::login_page</name>
    <message>
        <source>Login with My Tessaloom</source>
        <translation>Anmelden mit My Tessaloom</translation>
    </message>
    <message>
        <source>name@example.com</source>
        <translation>name@example.com</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>Click here to create a &lt;b&gt;free&lt;/b&gt; account.</source>
        <translation>Klicken Sie hier, um ein &lt;b&gt;kostenloses&lt;/b&gt; Konto zu erstellen.</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Noch kein Konto?</translation>
    </message>
    <message>
        <source>You have been logged out for security reasons.
Please log in again.</source>
        <translation>Sie wurden aus Sicherheitsgründen abgemeldet.
Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Verifying login</source>
        <translation>Anmeldung wird geprüft</translation>
    </message>
    <message>
        <source>Login failed: %1: %2, please try again.</source>
        <translation>Anmeldung fehlgeschlagen: %1: %2, bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Please enter an email and password to login.</source>
        <translation>Bitte geben Sie E-Mail-Adresse und Passwort ein, um sich anzumelden.</translation>
    </message>
    <message>
        <source>Logging in</source>
        <translation>Anmeldung läuft</translation>
    </message>
    <message>
        <source>Login failed: %1, please try again.
%2
Code: %3</source>
        <translation>Anmeldung fehlgeschlagen: %1, bitte versuchen Sie es erneut.
%2
Code: %3</translation>
    </message>
    <message>
        <source>Login failed: Did not receive authentication_token.</source>
        <translation>Anmeldung fehlgeschlagen: Kein authentication_token erhalten.</translation>
    </message>
    <message>
        <source>Login failed: Unexpected status code: %1.</source>
        <translation>Anmeldung fehlgeschlagen: Unerwarteter Statuscode: %1.</translation>
    </message>
    <message>
        <source>Login failed: %1
Code: %2</source>
        <translation>Anmeldung fehlgeschlagen: %1
Code: %2</translation>
    </message>
    <message>
        <source>Login failed: %1</source>
        <translation>Anmeldung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Login failed: Unexpected error: Please check your username and password.</source>
        <translation>Anmeldung fehlgeschlagen: Unerwarteter Fehler: Bitte prüfen Sie Benutzername und Passwort.</translation>
    </message>
</context>
<context>
    <name>loomhub::sign_in_dialog</name>
    <message>
        <source>Logged in as:</source>
        <translation>Angemeldet als:</translation>
    </message>
    <message>
        <source>Change language</source>
        <translation>Sprache ändern</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Do you really want to logout your Loomhub account and quit %1?</source>
        <translation>Möchten Sie sich wirklich von Ihrem Loomhub-Konto abmelden und %1 beenden?</translation>
    </message>
    <message>
        <source>Logout &amp; Quit?</source>
        <translation>Abmelden &amp; beenden?</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
</context>
<context>
    <name>loomhub::wait_overlay</name>
    <message>
        <source>Please Wait...</source>
        <translation>Bitte warten…</translation>
    </message>
    <message>
        <source>This is taking longer than usual.</source>
        <translation>Das dauert länger als üblich.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
</context>
<context>
    <name>loomhub_api</name>
    <message>
        <source>Network error %1: %2.</source>
        <translation>Netzwerkfehler %1: %2.</translation>
    </message>
    <message>
        <source>HTTP %1: %2.</source>
        <translation>HTTP %1: %2.</translation>
    </message>
    <message>
        <source>Failed to parse server response: %1 (%2).</source>
        <translation>Die Antwort des Servers konnte nicht gelesen werden: %1 (%2).</translation>
    </message>
    <message>
        <source>Application needs to be updated!</source>
        <translation>Die Anwendung muss aktualisiert werden!</translation>
    </message>
    <message>
        <source>Your version of %1 is using My Tessaloom in a way that will be unavailable on %2.

Please update %1 to a newer version, as this version will cease functioning on %2!</source>
        <translation>Ihre Version von %1 nutzt My Tessaloom auf eine Weise, die ab %2 nicht mehr verfügbar ist.

Bitte aktualisieren Sie %1 auf eine neuere Version, da diese Version ab %2 nicht mehr funktioniert!</translation>
    </message>
</context>
</TS>
