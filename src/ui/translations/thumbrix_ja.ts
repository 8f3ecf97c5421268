<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
</context>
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
        <translation>指定したフォルダとそのサブフォルダの画像を変換します。--out があれば、サブフォルダを DIR の下に同じ形で作ります。</translation>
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
        <translation>画像ファイル（-r があればフォルダも）。</translation>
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
        <source>%1 (in the settings file %2)</source>
        <translation>%1（設定ファイル %2 の中）</translation>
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
        <source>passed over: a folder (--recursive converts the pictures in it)</source>
        <translation>飛ばしました: フォルダです（--recursive で中の画像を変換します）</translation>
    </message>
    <message>
        <source>: the folder cannot be made (%1)</source>
        <translation>: フォルダを作れません（%1）</translation>
    </message>
    <message>
        <source>the folder cannot be found</source>
        <translation>フォルダが見つかりません</translation>
    </message>
    <message>
        <source>the folder cannot be read (%1)</source>
        <translation>フォルダを読めません（%1）</translation>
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
    <message>
        <source>passed over: not a %1 or %2 file</source>
        <translation>飛ばしました: %1、%2 のファイルではありません</translation>
    </message>
    <message>
        <source>stopped: standard output was closed before the end; %1 of %2 files were not converted</source>
        <translation>止めました: 標準出力が途中で閉じられました。%2 件中 %1 件は変換していません</translation>
    </message>
    <message>
        <source>%1 files found so far</source>
        <translation>これまでに %1 件見つかりました</translation>
    </message>
    <message>
        <source>Converts picture files (BMP, JPEG, ICO, PNG, GIF, WebP, TIFF, HEIC, HEIF, AVIF, JPEG XL, SVG,
camera raw) to BMP, PNG, JPEG, WebP or icon files of the target size, exactly as a drop on
the Thumbrix window would. The settings come from Thumbrix.ini; the options below change
them for this run only, and the file is never written.</source>
        <translation>画像ファイル（BMP、JPEG、ICO、PNG、GIF、WebP、TIFF、HEIC、HEIF、AVIF、JPEG XL、SVG、カメラの RAW）を、
Thumbrix のウィンドウにドロップしたときとまったく同じように、目標サイズの BMP、PNG、JPEG、WebP または
アイコンのファイルに変換します。設定は Thumbrix.ini から読みます。下のオプションはこの実行のときだけ
設定を変えるもので、Thumbrix.ini には書き込みません。</translation>
    </message>
    <message>
        <source>Output format: bmp, png, jpg, webp or ico.</source>
        <translation>出力形式: bmp、png、jpg、webp、ico のいずれか。</translation>
    </message>
    <message>
        <source>JPEG and WebP quality, 1 to 100 (WebP 100 is lossless).</source>
        <translation>JPEG と WebP の画質、1〜100（WebP の 100 は可逆）。</translation>
    </message>
    <message>
        <source>Further sides of an icon&apos;s pictures, e.g. 16,32,48,256.</source>
        <translation>アイコンに加える画像の一辺の大きさ。例: 16,32,48,256。</translation>
    </message>
    <message>
        <source>--format takes bmp, png, jpg, webp or ico</source>
        <translation>--format には bmp、png、jpg、webp、ico のいずれかを指定します</translation>
    </message>
    <message>
        <source>--quality takes a whole number from 1 to 100</source>
        <translation>--quality には 1 から 100 までの整数を指定します</translation>
    </message>
    <message>
        <source>--icon-sizes takes whole numbers from 1 to %1, such as 16,32,48,256</source>
        <translation>--icon-sizes には 1 から %1 までの整数を 16,32,48,256 のように指定します</translation>
    </message>
    <message>
        <source>unknown option %1; for the file of that name write -- before it, or ./%1</source>
        <translation>不明なオプション %1 です。この名前のファイルを指定するには、前に -- を置くか ./%1 と書いてください</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>不明なオプション %1 です</translation>
    </message>
    <message>
        <source>Print the file name extensions that are converted, one per line in lower case, and exit.</source>
        <translation>変換するファイル名の拡張子を、1 行に 1 つずつ小文字で表示して終了します。</translation>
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
    <message>
        <source>no thread could be started to convert it: the memory or the number of threads is at the system&apos;s limit</source>
        <translation>変換のためのスレッドを起動できません。メモリーかスレッドの数がシステムの上限に達しています</translation>
    </message>
    <message>
        <source>its name holds a NUL character, which no file name may hold</source>
        <translation>名前に NUL 文字があります。ファイル名に NUL 文字は使えません</translation>
    </message>
    <message>
        <source>the name of its output holds a NUL character (from the prefix, the suffix or the folder of the settings), which no file name may hold</source>
        <translation>出力の名前に NUL 文字があります（設定の接頭語、接尾語、フォルダから）。ファイル名に NUL 文字は使えません</translation>
    </message>
    <message>
        <source>the prefix holds a NUL character, which no file name may hold</source>
        <translation>接頭語に NUL 文字があります。ファイル名に NUL 文字は使えません</translation>
    </message>
    <message>
        <source>the prefix &quot;%1&quot; holds the folder separator &quot;%2&quot;: a prefix is part of the file&apos;s name and names no folder</source>
        <translation>接頭語「%1」にフォルダの区切り「%2」があります。接頭語はファイル名の一部で、フォルダを指定できません</translation>
    </message>
    <message>
        <source>the suffix holds a NUL character, which no file name may hold</source>
        <translation>接尾語に NUL 文字があります。ファイル名に NUL 文字は使えません</translation>
    </message>
    <message>
        <source>the suffix &quot;%1&quot; holds the folder separator &quot;%2&quot;: a suffix is part of the file&apos;s name and names no folder</source>
        <translation>接尾語「%1」にフォルダの区切り「%2」があります。接尾語はファイル名の一部で、フォルダを指定できません</translation>
    </message>
    <message>
        <source>an icon holds pictures of 1 to %1 pixels a side, not %2</source>
        <translation>アイコンに入れられる画像は一辺 1～%1 ピクセルです（%2 は入りません）</translation>
    </message>
</context>
<context>
    <name>host</name>
    <message>
        <source>a pipe, a device or a socket of that name is in the way</source>
        <translation>同じ名前のパイプ、デバイス、ソケットなどがあります</translation>
    </message>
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
        <translation>%1 はフォルダではありません</translation>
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
        <translation>フォルダ %1 がありません</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 はフォルダではありません</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>同じ名前のフォルダがあります</translation>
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
        <source>the JPEG file is cut short (its end is missing)</source>
        <translation>JPEG ファイルが途中で切れています（終わりの部分がありません）</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>フォルダです</translation>
    </message>
    <message>
        <source>it is not a regular file (a pipe, a device or a socket)</source>
        <translation>通常のファイルではありません（パイプ、デバイス、ソケットなど）</translation>
    </message>
    <message>
        <source>the file cannot be opened (%1)</source>
        <translation>ファイルを開けません（%1）</translation>
    </message>
    <message>
        <source>the BMP file is cut short inside its header</source>
        <translation>BMP ファイルがヘッダーの途中で切れています</translation>
    </message>
    <message>
        <source>the reader of its format cannot be loaded (%1)</source>
        <translation>この形式を読むモジュールを読み込めません（%1）</translation>
    </message>
    <message>
        <source>%1 is of another version of the program</source>
        <translation>%1 はこのプログラムの別の版のものです</translation>
    </message>
    <message>
        <source>the program&apos;s own folder cannot be found</source>
        <translation>このプログラム自身のフォルダーが見つかりません</translation>
    </message>
    <message>
        <source>the PNG picture inside the BMP file cannot be read</source>
        <translation>BMP ファイルの中の PNG 画像を読めません</translation>
    </message>
    <message>
        <source>the JPEG picture inside the BMP file cannot be read (%1)</source>
        <translation>BMP ファイルの中の JPEG 画像を読めません（%1）</translation>
    </message>
    <message>
        <source>the JPEG picture inside the BMP file is cut short (its end is missing)</source>
        <translation>BMP ファイルの中の JPEG 画像が途中で切れています（終わりの部分がありません）</translation>
    </message>
    <message>
        <source>its embedded colour profile cannot be read and is ignored: its colours are taken as they are</source>
        <translation>埋め込まれたカラープロファイルを読めないため使いません。色はそのまま使います</translation>
    </message>
    <message>
        <source>its embedded colour profile is not one for the kind of pixels it has and is ignored: its colours are taken as they are</source>
        <translation>埋め込まれたカラープロファイルがピクセルの種類に合わないため使いません。色はそのまま使います</translation>
    </message>
    <message>
        <source>the picture&apos;s header is cut short</source>
        <translation>画像のヘッダーが途中で切れています</translation>
    </message>
    <message>
        <source>a BMP header of %1 bytes, of no kind known</source>
        <translation>%1 バイトの BMP ヘッダーで、知られている種類のものではありません</translation>
    </message>
    <message>
        <source>the picture&apos;s width is negative (%1)</source>
        <translation>画像の幅が負の値です（%1）</translation>
    </message>
    <message>
        <source>a BMP compressed by OS/2&apos;s Huffman coding</source>
        <translation>OS/2 のハフマン符号で圧縮された BMP です</translation>
    </message>
    <message>
        <source>a BMP compressed by OS/2&apos;s 24-bit RLE</source>
        <translation>OS/2 の 24 ビット RLE で圧縮された BMP です</translation>
    </message>
    <message>
        <source>an RLE%1 picture of %2 bits a pixel</source>
        <translation>1 ピクセル %2 ビットの RLE%1 の画像です</translation>
    </message>
    <message>
        <source>a BMP of colour masks with %1 bits a pixel</source>
        <translation>1 ピクセル %1 ビットのカラーマスクの BMP です</translation>
    </message>
    <message>
        <source>the picture&apos;s colour masks are cut short</source>
        <translation>画像のカラーマスクが途中で切れています</translation>
    </message>
    <message>
        <source>a BMP of an unknown compression (%1)</source>
        <translation>知られていない圧縮の BMP です（%1）</translation>
    </message>
    <message>
        <source>a BMP with %1 bits a pixel</source>
        <translation>1 ピクセル %1 ビットの BMP です</translation>
    </message>
    <message>
        <source>the picture has no pixels (%1 × %2)</source>
        <translation>画像にピクセルがありません（%1 × %2）</translation>
    </message>
    <message>
        <source>an RLE%1 picture whose data ends early</source>
        <translation>データが途中で終わっている RLE%1 の画像です</translation>
    </message>
    <message>
        <source>the PNG picture inside it cannot be read</source>
        <translation>中の PNG 画像を読めません</translation>
    </message>
    <message>
        <source>the GIF file is cut short</source>
        <translation>GIF ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the GIF file&apos;s picture data is damaged</source>
        <translation>GIF ファイルの画像データが壊れています</translation>
    </message>
    <message>
        <source>it is not a GIF file</source>
        <translation>GIF ファイルではありません</translation>
    </message>
    <message>
        <source>the GIF file is damaged (%1)</source>
        <translation>GIF ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the GIF file holds no picture</source>
        <translation>GIF ファイルに画像がありません</translation>
    </message>
    <message>
        <source>the GIF file has no colour table</source>
        <translation>GIF ファイルにカラーテーブルがありません</translation>
    </message>
    <message>
        <source>the GIF file&apos;s picture has no pixels (%1 × %2)</source>
        <translation>GIF ファイルの画像にピクセルがありません（%1 × %2）</translation>
    </message>
    <message>
        <source>the HEIF file claims a picture larger than may be read (%1)</source>
        <translation>HEIF ファイルの画像が、読める大きさを超えています（%1）</translation>
    </message>
    <message>
        <source>it is not a HEIF or AVIF file</source>
        <translation>HEIF、AVIF のファイルではありません</translation>
    </message>
    <message>
        <source>an AVIF file, and no AV1 decoder is installed</source>
        <translation>AVIF ファイルですが、AV1 のデコーダーが入っていません</translation>
    </message>
    <message>
        <source>a HEIC file, and no HEVC decoder is installed</source>
        <translation>HEIC ファイルですが、HEVC のデコーダーが入っていません</translation>
    </message>
    <message>
        <source>the HEIF file&apos;s picture is coded in a way no installed decoder reads</source>
        <translation>HEIF ファイルの画像は、入っているデコーダーでは読めない方式で符号化されています</translation>
    </message>
    <message>
        <source>the HEIF file uses a feature that cannot be read (%1)</source>
        <translation>HEIF ファイルが読めない機能を使っています（%1）</translation>
    </message>
    <message>
        <source>an AVIF file with no primary image</source>
        <translation>主画像のない AVIF ファイルです</translation>
    </message>
    <message>
        <source>a HEIF file with no primary image</source>
        <translation>主画像のない HEIF ファイルです</translation>
    </message>
    <message>
        <source>the HEIF file is cut short</source>
        <translation>HEIF ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the HEIF file is damaged (%1)</source>
        <translation>HEIF ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the HEIF file&apos;s picture data is damaged (%1)</source>
        <translation>HEIF ファイルの画像データが壊れています（%1）</translation>
    </message>
    <message>
        <source>the HEIF file cannot be read (%1)</source>
        <translation>HEIF ファイルを読めません（%1）</translation>
    </message>
    <message>
        <source>the HEIF file&apos;s picture is not the size its header says</source>
        <translation>HEIF ファイルの画像が、ヘッダーの示す大きさと違います</translation>
    </message>
    <message>
        <source>an icon whose image lies beyond the end of the file</source>
        <translation>画像がファイルの終わりより後ろにあるアイコンです</translation>
    </message>
    <message>
        <source>the PNG picture inside the icon cannot be read</source>
        <translation>アイコンの中の PNG 画像を読めません</translation>
    </message>
    <message>
        <source>an icon image that holds a JPEG or PNG inside a bitmap</source>
        <translation>ビットマップの中に JPEG か PNG を持つアイコン画像です</translation>
    </message>
    <message>
        <source>an icon with no entries</source>
        <translation>項目のないアイコンです</translation>
    </message>
    <message>
        <source>an icon whose list of entries is cut short</source>
        <translation>項目の一覧が途中で切れているアイコンです</translation>
    </message>
    <message>
        <source>the icon&apos;s image is cut short</source>
        <translation>アイコンの画像が途中で切れています</translation>
    </message>
    <message>
        <source>the icon&apos;s mask is cut short</source>
        <translation>アイコンのマスクが途中で切れています</translation>
    </message>
    <message>
        <source>the JPEG file is cut short</source>
        <translation>JPEG ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>it is a kind of JPEG that is not read (%1)</source>
        <translation>読めない種類の JPEG です（%1）</translation>
    </message>
    <message>
        <source>the PNG file is cut short</source>
        <translation>PNG ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the PNG file is cut short (its picture data end early)</source>
        <translation>PNG ファイルが途中で切れています（画像データが途中で終わっています）</translation>
    </message>
    <message>
        <source>the PNG file is damaged (a chunk&apos;s checksum is wrong)</source>
        <translation>PNG ファイルが壊れています（チャンクのチェックサムが合いません）</translation>
    </message>
    <message>
        <source>the PNG file is damaged (%1)</source>
        <translation>PNG ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the TIFF file is cut short</source>
        <translation>TIFF ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the TIFF file is damaged (%1)</source>
        <translation>TIFF ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the TIFF file&apos;s first page has no pixels</source>
        <translation>TIFF ファイルの最初のページにピクセルがありません</translation>
    </message>
    <message>
        <source>the TIFF file is of a kind that cannot be read (%1)</source>
        <translation>読めない種類の TIFF ファイルです（%1）</translation>
    </message>
    <message>
        <source>the WebP file is cut short (%1 of %2 bytes)</source>
        <translation>WebP ファイルが途中で切れています（%2 バイト中 %1 バイト）</translation>
    </message>
    <message>
        <source>the WebP file is cut short</source>
        <translation>WebP ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the WebP file uses a feature that cannot be read</source>
        <translation>WebP ファイルが読めない機能を使っています</translation>
    </message>
    <message>
        <source>the WebP file&apos;s picture data is damaged</source>
        <translation>WebP ファイルの画像データが壊れています</translation>
    </message>
    <message>
        <source>the WebP file is damaged (its chunks do not add up)</source>
        <translation>WebP ファイルが壊れています（チャンクの長さが合いません）</translation>
    </message>
    <message>
        <source>the WebP file&apos;s first frame is damaged</source>
        <translation>WebP ファイルの最初のフレームが壊れています</translation>
    </message>
    <message>
        <source>the JPEG XL file is damaged</source>
        <translation>JPEG XL ファイルが壊れています</translation>
    </message>
    <message>
        <source>the JPEG XL file is cut short</source>
        <translation>JPEG XL ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the raw file is of a kind LibRaw does not read</source>
        <translation>LibRaw が読めない種類の RAW ファイルです</translation>
    </message>
    <message>
        <source>the raw file claims a picture larger than may be read</source>
        <translation>RAW ファイルが、読める大きさを超える画像を示しています</translation>
    </message>
    <message>
        <source>the raw file is cut short</source>
        <translation>RAW ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the raw file is damaged (%1)</source>
        <translation>RAW ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the SVG file cannot be drawn (%1)</source>
        <translation>SVG ファイルを描けません（%1）</translation>
    </message>
    <message>
        <source>the SVG file gives its drawing no size (no width, height or view box)</source>
        <translation>SVG ファイルが図の大きさを示していません（幅、高さ、viewBox のどれもありません）</translation>
    </message>
    <message>
        <source>the SVG file&apos;s drawing is of no size</source>
        <translation>SVG ファイルの図の大きさが 0 です</translation>
    </message>
    <message>
        <source>the SVG file&apos;s drawing is %1 × %2 pixels; a picture may have at most %3 pixels a side</source>
        <translation>SVG ファイルの図は %1 × %2 ピクセルです。画像の一辺は %3 ピクセルまでです</translation>
    </message>
    <message>
        <source>the AVIF file is cut short</source>
        <translation>AVIF ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the AVIF file uses a feature that cannot be read (%1)</source>
        <translation>AVIF ファイルが、読めない機能を使っています（%1）</translation>
    </message>
    <message>
        <source>the AVIF file&apos;s picture data is damaged</source>
        <translation>AVIF ファイルの画像データが壊れています</translation>
    </message>
    <message>
        <source>the AVIF file is damaged (%1)</source>
        <translation>AVIF ファイルが壊れています（%1）</translation>
    </message>
    <message>
        <source>the AVIF file&apos;s picture is not the size its header says</source>
        <translation>AVIF ファイルの画像が、ヘッダーの示す大きさではありません</translation>
    </message>
    <message>
        <source>it is not a readable picture (the formats read are BMP, JPEG, icons, PNG, GIF, WebP, TIFF, HEIC, HEIF, AVIF, JPEG XL, SVG and camera raw files)</source>
        <translation>読める画像ではありません（読める形式は BMP、JPEG、アイコン、PNG、GIF、WebP、TIFF、HEIC、HEIF、AVIF、JPEG XL、SVG、カメラの RAW ファイルです）</translation>
    </message>
    <message>
        <source>the icon&apos;s image is neither a bitmap nor a PNG picture</source>
        <translation>アイコンの画像が、ビットマップでも PNG でもありません</translation>
    </message>
    <message>
        <source>the HEIF file&apos;s picture is of a kind that cannot be read (%1)</source>
        <translation>HEIF ファイルの画像が、読めない種類のものです（%1）</translation>
    </message>
    <message>
        <source>the icon&apos;s PNG image cannot be read: %1</source>
        <translation>アイコンの PNG 画像を読めません：%1</translation>
    </message>
    <message>
        <source>the file is too short to be a picture</source>
        <translation>ファイルが短すぎて、画像ではありません</translation>
    </message>
    <message>
        <source>the picture is %1 × %2 pixels, more than the %3 a side and %4 megapixels it may have</source>
        <translation>画像は %1 × %2 ピクセルで、一辺 %3 ピクセル、全体で %4 メガピクセルという上限を超えています</translation>
    </message>
    <message>
        <source>the TIFF file is damaged</source>
        <translation>TIFF ファイルが壊れています</translation>
    </message>
    <message>
        <source>uncompressed</source>
        <translation>非圧縮</translation>
    </message>
    <message>
        <source>an icon holds 1 to 65535 pictures of 1 to %1 pixels a side, in at most 4 GiB</source>
        <translation>アイコンに入れられるのは一辺 1～%1 ピクセルの画像 1～65535 枚、合計 4 GiB までです</translation>
    </message>
    <message>
        <source>the %1 encoder failed (%2)</source>
        <translation>%1 のエンコーダーが失敗しました（%2）</translation>
    </message>
    <message>
        <source>a mask</source>
        <translation>マスク</translation>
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
        <translation>そのフォルダを作れません</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::BatchReport</name>
    <message>
        <source>Converted: %1 of %2 files.</source>
        <translation>%2 件中 %1 件を変換しました。</translation>
    </message>
    <message>
        <source>Not converted because you stopped the conversion: %1.</source>
        <translation>変換を中止したため、%1 件は変換していません。</translation>
    </message>
    <message>
        <source>Could not be converted: %1 (listed below).</source>
        <translation>%1 件は変換できませんでした（下の一覧のとおり）。</translation>
    </message>
    <message>
        <source>Replaced by a later file of the same output name: %1 (listed below).</source>
        <translation>%1 件は、出力名が同じ後のファイルの結果で上書きされました（下の一覧のとおり）。</translation>
    </message>
    <message>
        <source>Output files written: %1.</source>
        <translation>書き出したファイルは %1 件です。</translation>
    </message>
    <message>
        <source>replaced within the drop by %1, which has the same output %2</source>
        <translation>同じドロップ内の %1 と出力先（%2）が同じため、%1 の変換結果で上書きされました</translation>
    </message>
    <message>
        <source>Files named in the report</source>
        <translation>この報告のファイル</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::FolderLabel</name>
    <message>
        <source>Destination folder: %1</source>
        <translation>作成先フォルダ: %1</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::FolderPicker</name>
    <message>
        <source>Browse for Folder</source>
        <translation>フォルダの参照</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::MainWindow</name>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Choose picture files</source>
        <translation>画像ファイルを選ぶ</translation>
    </message>
    <message>
        <source>Opens the file picker; the files chosen are converted</source>
        <translation>ファイルを選ぶ画面を開きます。選んだファイルを変換します</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>変換結果</translation>
    </message>
    <message>
        <source>Drop picture files here: each is converted and shown in turn</source>
        <translation>ここに画像ファイルをドロップすると、1 つずつ変換して表示します</translation>
    </message>
</context>
<context>
    <name>thumbrix::ui::OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Resize method</source>
        <translation>縮小・拡大方式</translation>
    </message>
    <message>
        <source>Plain stretch</source>
        <translation>単純（そのまま引き伸ばす）</translation>
    </message>
    <message>
        <source>Stretches each picture to the target size</source>
        <translation>各画像をそのまま画像サイズに引き伸ばします</translation>
    </message>
    <message>
        <source>Averaging filter</source>
        <translation>補間（画素を平均する）</translation>
    </message>
    <message>
        <source>Averages the source pixels under each output pixel, over the window the rate sets</source>
        <translation>出力の各画素に重なる元画像の画素を、補間率で決まる範囲で平均します</translation>
    </message>
    <message>
        <source>Averaging rate</source>
        <translation>補間率</translation>
    </message>
    <message>
        <source>Averaging rate in percent</source>
        <translation>補間率（パーセント）</translation>
    </message>
    <message>
        <source>From 1 to 100</source>
        <translation>1 から 100 まで</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>画像サイズ</translation>
    </message>
    <message>
        <source>Width in pixels</source>
        <translation>幅（ピクセル）</translation>
    </message>
    <message>
        <source>The target width, from 16 to 640</source>
        <translation>作成する画像の幅。16 から 640 まで</translation>
    </message>
    <message>
        <source>Height in pixels</source>
        <translation>高さ（ピクセル）</translation>
    </message>
    <message>
        <source>The target height, from 16 to 640</source>
        <translation>作成する画像の高さ。16 から 640 まで</translation>
    </message>
    <message>
        <source>Keep the aspect ratio</source>
        <translation>縦横比を維持する</translation>
    </message>
    <message>
        <source>Each picture fits inside the target size without being distorted</source>
        <translation>各画像を、縦横の比を変えずに画像サイズの中に収めます</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Prefix</source>
        <translation>接頭語</translation>
    </message>
    <message>
        <source>Suffix</source>
        <translation>接尾語</translation>
    </message>
    <message>
        <source>Put before the name of each output file; may hold tokens for the date, the time or the size</source>
        <translation>作成するファイルの名前の前に付けます。日付・時刻・サイズを表す記号も使えます</translation>
    </message>
    <message>
        <source>Put after the name of each output file; may hold tokens for the date, the time or the size</source>
        <translation>作成するファイルの名前の後ろに付けます。日付・時刻・サイズを表す記号も使えます</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>作成先フォルダ</translation>
    </message>
    <message>
        <source>Beside the source picture</source>
        <translation>元画像と同じところへ作成</translation>
    </message>
    <message>
        <source>Into the folder below</source>
        <translation>以下のフォルダへ作成</translation>
    </message>
    <message>
        <source>Choose the destination folder</source>
        <translation>作成先フォルダを選ぶ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Averaging rate: %1 percent</source>
        <translation>補間率: %1 パーセント</translation>
    </message>
    <message>
        <source>Width: %1 pixels</source>
        <translation>幅: %1 ピクセル</translation>
    </message>
    <message>
        <source>Height: %1 pixels</source>
        <translation>高さ: %1 ピクセル</translation>
    </message>
    <message>
        <source>Output names cannot be made</source>
        <translation>出力の名前を作れません</translation>
    </message>
    <message>
        <source>No file can be converted with these settings: %1.</source>
        <translation>この設定ではどのファイルも変換できません: %1。</translation>
    </message>
    <message>
        <source>Every file dropped fails with this reason until the prefix or suffix is changed.</source>
        <translation>接頭語か接尾語を変えるまで、ドロップしたファイルはすべてこの理由で失敗します。</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>保存形式</translation>
    </message>
    <message>
        <source>The kind of file each picture is saved as</source>
        <translation>各画像を保存するファイルの種類</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>画質</translation>
    </message>
    <message>
        <source>Quality of JPEG and WebP files</source>
        <translation>JPEG と WebP ファイルの画質</translation>
    </message>
    <message>
        <source>From 1 to 100; a WebP file at 100 is lossless</source>
        <translation>1 から 100 まで。WebP ファイルは 100 で劣化なし</translation>
    </message>
    <message>
        <source>Quality: %1</source>
        <translation>画質: %1</translation>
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
        <translation>%1。変換中のファイルが終わりしだい中止します</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>進み具合</translation>
    </message>
</context>
</TS>
