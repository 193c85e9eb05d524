<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>loomhub::login_page</name>
    <message>
        <source>Login with My Tessaloom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name@example.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click here to create a &lt;b&gt;free&lt;/b&gt; account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have been logged out for security reasons.
Please log in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: %1: %2, please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter an email and password to login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logging in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: %1, please try again.
%2
Code: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: Did not receive authentication_token.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: Unexpected status code: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: %1
Code: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login failed: Unexpected error: Please check your username and password.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>loomhub::sign_in_dialog</name>
    <message>
        <source>Logged in as:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you really want to logout your Loomhub account and quit %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout &amp; Quit?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>loomhub::wait_overlay</name>
    <message>
        <source>Please Wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is taking longer than usual.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>loomhub_api</name>
    <message>
        <source>Network error %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to parse server response: %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application needs to be updated!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your version of %1 is using My Tessaloom in a way that will be unavailable on %2.

Please update %1 to a newer version, as this version will cease functioning on %2!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
