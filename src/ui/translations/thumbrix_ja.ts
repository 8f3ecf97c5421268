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
    <name>cli</name>
    <message>
        <source>Converts picture files (BMP, JPEG, ICO) to BMP files of the target size, exactly as a drop on
the Thumbrix window would. The settings come from Thumbrix.ini; the options below change
them for this run only, and the file is never written.</source>
        <translation>画像ファイル（BMP、JPEG、ICO）を、Thumbrix のウィンドウにドロップしたときとまったく同じように、
目標サイズの BMP ファイルに変換します。設定は Thumbrix.ini から読みます。下のオプションは
この実行のときだけ設定を変えるもので、Thumbrix.ini には書き込みません。</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>このヘルプを表示します。</translation>
    </message>
    <message>
        <source>Read the settings from FILE.</source>
        <translation>設定を FILE から読みます。</translation>
    </message>
    <message>
        <source>Target size, e.g. 64x64.</source>
        <translation>目標サイズ（例: 64x64）。</translation>
    </message>
    <message>
        <source>Keep the aspect ratio.</source>
        <translation>縦横比を維持します。</translation>
    </message>
    <message>
        <source>Stretch to the target size.</source>
        <translation>目標サイズに合わせて引き伸ばします。</translation>
    </message>
    <message>
        <source>plain or average.</source>
        <translation>plain（単純）または average（補間）。</translation>
    </message>
    <message>
        <source>Averaging rate in percent.</source>
        <translation>補間率（パーセント）。</translation>
    </message>
    <message>
        <source>Name prefix (tokens allowed).</source>
        <translation>名前の接頭語（トークンも使えます）。</translation>
    </message>
    <message>
        <source>Name suffix (tokens allowed).</source>
        <translation>名前の接尾語（トークンも使えます）。</translation>
    </message>
    <message>
        <source>Write into DIR instead of beside each source.</source>
        <translation>元のファイルの横ではなく DIR に書き出します。</translation>
    </message>
    <message>
        <source>Conversions at once (default: one per core).</source>
        <translation>同時に行う変換の数（既定: コアごとに 1 つ）。</translation>
    </message>
    <message>
        <source>Convert the pictures in the folders given, and in their subfolders; with --out, the subfolders are laid out again below DIR.</source>
        <translation>指定したフォルダーとそのサブフォルダーの画像を変換します。--out があれば、サブフォルダーを DIR の下に同じ形で作ります。</translation>
    </message>
    <message>
        <source>Read paths from FILE, one per line (&apos;-&apos; for standard input).</source>
        <translation>FILE からパスを 1 行に 1 つずつ読みます（&apos;-&apos; なら標準入力）。</translation>
    </message>
    <message>
        <source>The --files-from paths end with NUL bytes, as find -print0 writes them.</source>
        <translation>--files-from のパスは、find -print0 が書くように NUL バイトで終わります。</translation>
    </message>
    <message>
        <source>Pass over a file whose output exists and is newer than it.</source>
        <translation>出力があり、それが元のファイルより新しいときは、そのファイルを飛ばします。</translation>
    </message>
    <message>
        <source>Print failures only: no progress, no written files, no notes.</source>
        <translation>失敗だけを表示します。進み具合、書き出したファイル、注記は表示しません。</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>バージョンを表示します。</translation>
    </message>
    <message>
        <source>Picture files (and folders, with -r).</source>
        <translation>画像ファイル（-r があればフォルダーも）。</translation>
    </message>
    <message>
        <source>
Try &apos;thumbrix-convert --help&apos;.</source>
        <translation>
使い方は &apos;thumbrix-convert --help&apos; で表示できます。</translation>
    </message>
    <message>
        <source>the settings file %1 does not exist</source>
        <translation>設定ファイル %1 がありません</translation>
    </message>
    <message>
        <source>--size takes WIDTHxHEIGHT in pixels, such as 64x64, each from 1 to %1</source>
        <translation>--size には 64x64 のように 幅x高さ をピクセルで指定します（それぞれ 1 から %1 まで）</translation>
    </message>
    <message>
        <source>--keep-aspect and --no-keep-aspect exclude each other</source>
        <translation>--keep-aspect と --no-keep-aspect は同時に指定できません</translation>
    </message>
    <message>
        <source>--method takes plain or average</source>
        <translation>--method には plain か average を指定します</translation>
    </message>
    <message>
        <source>--rate takes a whole number from 0 to 100</source>
        <translation>--rate には 0 から 100 までの整数を指定します</translation>
    </message>
    <message>
        <source>--jobs takes a whole number from 1 to 1024</source>
        <translation>--jobs には 1 から 1024 までの整数を指定します</translation>
    </message>
    <message>
        <source>standard input can be read as one --files-from list only</source>
        <translation>標準入力を読めるのは、--files-from の一覧 1 つだけです</translation>
    </message>
    <message>
        <source>--null is for the lists of --files-from</source>
        <translation>--null は --files-from の一覧に使うものです</translation>
    </message>
    <message>
        <source>no files given</source>
        <translation>ファイルが指定されていません</translation>
    </message>
    <message>
        <source>passed over: not a .bmp, .ico, .jpg or .jpeg file</source>
        <translation>飛ばしました: .bmp、.ico、.jpg、.jpeg のファイルではありません</translation>
    </message>
    <message>
        <source>passed over: a folder (--recursive converts the pictures in it)</source>
        <translation>飛ばしました: フォルダーです（--recursive で中の画像を変換します）</translation>
    </message>
    <message>
        <source>: the folder cannot be made (%1)</source>
        <translation>: フォルダーを作れません（%1）</translation>
    </message>
    <message>
        <source>the folder cannot be found</source>
        <translation>フォルダーが見つかりません</translation>
    </message>
    <message>
        <source>the folder cannot be read (%1)</source>
        <translation>フォルダーを読めません（%1）</translation>
    </message>
    <message>
        <source>thumbrix-convert: the list %1 cannot be read (%2)
</source>
        <translation>thumbrix-convert: 一覧 %1 を読めません（%2）
</translation>
    </message>
    <message>
        <source>1 file was up to date and passed over</source>
        <translation>1 件のファイルは出力が新しいため飛ばしました</translation>
    </message>
    <message>
        <source>%1 files were up to date and passed over</source>
        <translation>%1 件のファイルは出力が新しいため飛ばしました</translation>
    </message>
    <message>
        <source>standard output cannot be written: the list of written files is not whole</source>
        <translation>標準出力に書き込めません: 書き出したファイルの一覧は完全ではありません</translation>
    </message>
    <message>
        <source>stopped: %1 of %2 files were not converted</source>
        <translation>止めました: %2 件中 %1 件は変換していません</translation>
    </message>
    <message>
        <source>%1/%2 files</source>
        <translation>%1/%2 件</translation>
    </message>
    <message>
        <source>, %1 files/s, %2 left</source>
        <translation>、毎秒 %1 件、残り %2</translation>
    </message>
</context>
<context>
    <name>convert</name>
    <message>
        <source>there is not enough memory to convert it</source>
        <translation>変換に必要なメモリーが足りません</translation>
    </message>
    <message>
        <source>the target size of %1 × %2 pixels is larger than a picture may be</source>
        <translation>目標サイズ %1 × %2 ピクセルは、画像の大きさの上限を超えています</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>host</name>
    <message>
        <source>it does not exist</source>
        <translation>ありません</translation>
    </message>
    <message>
        <source>it cannot be made</source>
        <translation>作れません</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 はフォルダーではありません</translation>
    </message>
</context>
<context>
    <name>picture</name>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>ファイルを読めません（%1）</translation>
    </message>
    <message>
        <source>the file is shorter than its header says</source>
        <translation>ファイルがヘッダーの示す長さより短くなっています</translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>フォルダー %1 がありません</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 はフォルダーではありません</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>同じ名前のフォルダーがあります</translation>
    </message>
    <message>
        <source>it cannot be read as a picture (%1)</source>
        <translation>画像として読めません（%1）</translation>
    </message>
    <message>
        <source>the picture is %1 × %2 pixels; a picture may have at most %3 pixels a side</source>
        <translation>画像は %1 × %2 ピクセルです。画像の一辺は %3 ピクセルまでです</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>ファイルが空です</translation>
    </message>
    <message>
        <source>the file is shorter than its header says (%1 of %2 bytes)</source>
        <translation>ファイルがヘッダーの示す長さより短くなっています（%2 バイト中 %1 バイト）</translation>
    </message>
    <message>
        <source>it is not a readable BMP, JPEG or icon picture</source>
        <translation>読める BMP、JPEG、アイコンの画像ではありません</translation>
    </message>
    <message>
        <source>the JPEG file is cut short (its end is missing)</source>
        <translation>JPEG ファイルが途中で切れています（終わりの部分がありません）</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <source>it is not a regular file (a pipe, a device or a socket)</source>
        <translation>通常のファイルではありません（パイプ、デバイス、ソケットなど）</translation>
    </message>
    <message>
        <source>the file cannot be opened (%1)</source>
        <translation>ファイルを開けません（%1）</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>it is not a file</source>
        <translation>ファイルではありません</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>読めません</translation>
    </message>
    <message>
        <source>its folder cannot be created</source>
        <translation>そのフォルダーを作れません</translation>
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
