<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>SettingsSaveReport</name>
    <message>
        <source>Settings not saved</source>
        <translation>設定を保存できませんでした</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2.</source>
        <translation>設定を %1 に保存できませんでした: %2。</translation>
    </message>
    <message>
        <source>They stay in use until Thumbrix closes, but the next start will not have them.</source>
        <translation>Thumbrix を閉じるまではこの設定のまま動きますが、次に起動したときには使われません。</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::BatchReport</name>
    <message>
        <source>Converted: %1 of %2 files.</source>
        <translation>変換したファイル: %2 件中 %1 件。</translation>
    </message>
    <message>
        <source>Not converted because you stopped the conversion: %1.</source>
        <translation>変換を止めたため変換しなかったファイル: %1 件。</translation>
    </message>
    <message>
        <source>Could not be converted: %1 (listed below).</source>
        <translation>変換できなかったファイル: %1 件（下の一覧）。</translation>
    </message>
    <message>
        <source>Replaced by a later file of the same output name: %1 (listed below).</source>
        <translation>同じ出力名の後のファイルに置き換えられたもの: %1 件（下の一覧）。</translation>
    </message>
    <message>
        <source>Output files written: %1.</source>
        <translation>書き出したファイル: %1 件。</translation>
    </message>
    <message>
        <source>replaced within the drop by %1, which has the same output %2</source>
        <translation>出力先 %2 が同じ %1 に、同じドロップの中で置き換えられました</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::FolderBrowser</name>
    <message>
        <source>Browse for Folder</source>
        <translation>フォルダーの参照</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::ProgressStrip</name>
    <message>
        <source>%1 of %2 files done</source>
        <translation>%2 件中 %1 件完了</translation>
    </message>
    <message>
        <source>%1; stopping once the files being converted are finished</source>
        <translation>%1。変換中のファイルが終わりしだい止めます</translation>
    </message>
</context>
</TS>
