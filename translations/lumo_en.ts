<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>居中显示</source>
        <translation>Show window</translation>
    </message>
    <message>
        <source>播放/暂停</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>退出应用</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>露默音乐</source>
        <translation>Lumo Music</translation>
    </message>
    <message>
        <source>磁盘空间不足，设置未能保存</source>
        <translation>Disk full: settings were not saved</translation>
    </message>
    <message>
        <source>设置未能保存：无法写入 %1</source>
        <translation>Settings were not saved: cannot write %1</translation>
    </message>
    <message>
        <source>无法打开音乐库文件：%1</source>
        <translation>Cannot open the library file: %1</translation>
    </message>
    <message>
        <source>磁盘空间不足，音乐库未能写入</source>
        <translation>Disk full: the library was not saved</translation>
    </message>
    <message>
        <source>音乐库未能写入：%1</source>
        <translation>The library was not saved: %1</translation>
    </message>
    <message>
        <source>音乐库文件已损坏，原文件保留为 %1。</source>
        <translation>The library file was damaged and is kept as %1. </translation>
    </message>
    <message>
        <source>其中的内容都无法读取。</source>
        <translation>Nothing in it could be read. </translation>
    </message>
    <message>
        <source>已找回：歌单 %1 个，收藏 %2 首，账号 %3 个。</source>
        <translation>Recovered: lists %1, favourites %2, accounts %3. </translation>
    </message>
    <message>
        <source>歌单</source>
        <translation>lists</translation>
    </message>
    <message>
        <source>收藏</source>
        <translation>favourites</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>accounts</translation>
    </message>
    <message>
        <source>部分%1无法读取，已丢失。</source>
        <translation>Some of the %1 could not be read and are lost. </translation>
    </message>
    <message>
        <source>、</source>
        <translation> and </translation>
    </message>
    <message>
        <source>正在重新扫描音乐文件夹。</source>
        <translation>The music folders are being scanned again.</translation>
    </message>
</context>
<context>
    <name>Bilibili</name>
    <message>
        <source>查看艺人</source>
        <translation>Go to artist</translation>
    </message>
    <message>
        <source>下一首播放</source>
        <translation>Play next</translation>
    </message>
    <message>
        <source>加入播放列表</source>
        <translation>Play last</translation>
    </message>
    <message>
        <source>删除专辑</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>Detail</name>
    <message>
        <source>未知专辑</source>
        <translation>Unknown album</translation>
    </message>
    <message>
        <source>下一首播放</source>
        <translation>Play next</translation>
    </message>
    <message>
        <source>加入播放列表</source>
        <translation>Play last</translation>
    </message>
    <message>
        <source>查看艺人</source>
        <translation>Go to artist</translation>
    </message>
    <message>
        <source>删除专辑</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>适配专辑信息</source>
        <translation>Match info</translation>
    </message>
    <message>
        <source>删除歌手</source>
        <translation>Delete artist</translation>
    </message>
    <message>
        <source>%1个音轨</source>
        <translation>%1 tracks</translation>
    </message>
    <message>
        <source>%1个专辑</source>
        <translation>%1 albums</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>请求无效</source>
        <translation>bad request</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>wrong user name or password</translation>
    </message>
    <message>
        <source>没有访问权限</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>找不到该地址</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>服务器不支持此请求</source>
        <translation>the server does not support this request</translation>
    </message>
    <message>
        <source>代理需要登录</source>
        <translation>the proxy asks for a sign-in</translation>
    </message>
    <message>
        <source>服务器响应超时</source>
        <translation>the server took too long to answer</translation>
    </message>
    <message>
        <source>请求过大</source>
        <translation>the request is too large</translation>
    </message>
    <message>
        <source>请求过于频繁，请稍后再试</source>
        <translation>too many requests, try again later</translation>
    </message>
    <message>
        <source>服务器暂时不可用</source>
        <translation>the server is unavailable for now</translation>
    </message>
    <message>
        <source>服务器出错</source>
        <translation>server error</translation>
    </message>
    <message>
        <source>服务器转到了别处</source>
        <translation>the server redirected elsewhere</translation>
    </message>
    <message>
        <source>服务器拒绝了请求</source>
        <translation>the server refused the request</translation>
    </message>
    <message>
        <source>网络不可用</source>
        <translation>no network</translation>
    </message>
    <message>
        <source>找不到服务器</source>
        <translation>server not found</translation>
    </message>
    <message>
        <source>服务器拒绝连接</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>安全连接失败</source>
        <translation>secure connection failed</translation>
    </message>
    <message>
        <source>服务器的回答无法读取</source>
        <translation>the server&apos;s answer cannot be read</translation>
    </message>
    <message>
        <source>地址无效</source>
        <translation>invalid address</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>not logged in</translation>
    </message>
    <message>
        <source>服务器把请求转给了另一个服务器，已拒绝</source>
        <translation>the server passed the request on to another server: refused</translation>
    </message>
    <message>
        <source>意外错误</source>
        <translation>unexpected error</translation>
    </message>
    <message>
        <source>无法连接 %1：%2</source>
        <translation>Cannot reach %1: %2</translation>
    </message>
</context>
<context>
    <name>Favourites</name>
    <message>
        <source>喜爱的音乐</source>
        <translation>Favourite songs</translation>
    </message>
    <message>
        <source>喜爱的Alist</source>
        <translation>Favourites on Alist</translation>
    </message>
</context>
<context>
    <name>Home</name>
    <message>
        <source>暂无歌单</source>
        <translation>No playlists yet</translation>
    </message>
    <message>
        <source>重命名歌单</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>重命名：</source>
        <translation>Rename: </translation>
    </message>
    <message>
        <source>下一首播放</source>
        <translation>Play next</translation>
    </message>
    <message>
        <source>加入播放列表</source>
        <translation>Play last</translation>
    </message>
    <message>
        <source>删除歌单</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>适配专辑信息</source>
        <translation>Match info</translation>
    </message>
    <message>
        <source>已有同名歌单：</source>
        <translation>A playlist with this name exists: </translation>
    </message>
    <message>
        <source>去登录账号</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>暂无文件夹</source>
        <translation>No folders yet</translation>
    </message>
    <message>
        <source>找不到文件夹 </source>
        <translation>Folder not found: </translation>
    </message>
    <message>
        <source>暂无文件</source>
        <translation>No files</translation>
    </message>
    <message>
        <source>百度网盘</source>
        <translation>Baidu Netdisk</translation>
    </message>
    <message>
        <source>阿里云盘</source>
        <translation>Aliyun Drive</translation>
    </message>
    <message>
        <source>123网盘</source>
        <translation>123Pan</translation>
    </message>
    <message>
        <source>夸克网盘</source>
        <translation>Quark Drive</translation>
    </message>
    <message>
        <source>最近收听</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>歌手</source>
        <translation>Artists</translation>
    </message>
    <message>
        <source>专辑</source>
        <translation>Albums</translation>
    </message>
    <message>
        <source>风格</source>
        <translation>Genres</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>云服务</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>新建歌单，畅享音乐</source>
        <translation>New playlist, more music</translation>
    </message>
    <message>
        <source>定制歌单，随心而听</source>
        <translation>Your playlist, your way</translation>
    </message>
    <message>
        <source>收藏歌单，发现音乐</source>
        <translation>Save playlists, find music</translation>
    </message>
    <message>
        <source>分享歌单，与他人共赏</source>
        <translation>Share a playlist with friends</translation>
    </message>
    <message>
        <source>创建歌单，音乐不断</source>
        <translation>Make a playlist, keep it playing</translation>
    </message>
    <message>
        <source>自建歌单，乐在其中</source>
        <translation>Build your own mix</translation>
    </message>
    <message>
        <source>歌单新创，好歌相随</source>
        <translation>A fresh playlist, great songs</translation>
    </message>
    <message>
        <source>精选歌单，精彩纷呈</source>
        <translation>Hand-picked playlists</translation>
    </message>
    <message>
        <source>编排歌单，悦耳动听</source>
        <translation>Arrange songs you love</translation>
    </message>
    <message>
        <source>定制专属，音乐之旅</source>
        <translation>Your own music journey</translation>
    </message>
    <message>
        <source>精品歌单，享受生活</source>
        <translation>Fine playlists, good days</translation>
    </message>
    <message>
        <source>汇集好歌，听见心声</source>
        <translation>Gather songs that speak to you</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>已跳过 %1 个无法读取的文件</source>
        <translation>Skipped %1 unreadable files</translation>
    </message>
</context>
<context>
    <name>Lyrics</name>
    <message>
        <source>KRC 密钥不是 16 字节</source>
        <translation>The KRC key is not 16 bytes</translation>
    </message>
    <message>
        <source>KRC 歌词不是有效的 Base64</source>
        <translation>The KRC lyric is not valid Base64</translation>
    </message>
    <message>
        <source>KRC 歌词过短</source>
        <translation>The KRC lyric is too short</translation>
    </message>
    <message>
        <source>QQ 歌曲缺少 id 或 mid</source>
        <translation>A QQ Music song has no id or mid</translation>
    </message>
    <message>
        <source>QRC 歌词不是十六进制文本</source>
        <translation>The QRC lyric is not hexadecimal text</translation>
    </message>
    <message>
        <source>QRC 歌词为空</source>
        <translation>The QRC lyric is empty</translation>
    </message>
    <message>
        <source>QRC 歌词长度不是 8 字节的整数倍</source>
        <translation>The QRC lyric's length is not a multiple of 8 bytes</translation>
    </message>
    <message>
        <source>“%1”不是整数</source>
        <translation>“%1” is not a whole number</translation>
    </message>
    <message>
        <source>“%1”不是文本</source>
        <translation>“%1” is not text</translation>
    </message>
    <message>
        <source>“%1”不是日期</source>
        <translation>“%1” is not a date</translation>
    </message>
    <message>
        <source>回复里没有歌曲列表</source>
        <translation>The answer has no list of songs</translation>
    </message>
    <message>
        <source>无法解压歌词</source>
        <translation>Cannot decompress the lyric</translation>
    </message>
    <message>
        <source>有一首歌没有标题</source>
        <translation>A song has no title</translation>
    </message>
    <message>
        <source>歌词不是有效的 UTF-8 文本</source>
        <translation>The lyric is not valid UTF-8 text</translation>
    </message>
    <message>
        <source>歌词压缩数据损坏或不完整</source>
        <translation>The lyric's compressed data is damaged or incomplete</translation>
    </message>
    <message>
        <source>歌词解压后过大</source>
        <translation>The lyric is too large once decompressed</translation>
    </message>
    <message>
        <source>缺少“%1”</source>
        <translation>“%1” is missing</translation>
    </message>
    <message>
        <source>缺少列表“%1”</source>
        <translation>The list “%1” is missing</translation>
    </message>
    <message>
        <source>%1搜索失败：%2</source>
        <translation>%1 search failed: %2</translation>
    </message>
    <message>
        <source>QQ音乐</source>
        <translation>QQ Music</translation>
    </message>
    <message>
        <source>酷狗</source>
        <translation>Kugou</translation>
    </message>
    <message>
        <source>网易云音乐</source>
        <translation>NetEase Music</translation>
    </message>
    <message>
        <source>歌词文件过大（%1 MB），未加载</source>
        <translation>Lyric file too large (%1 MB), not loaded</translation>
    </message>
    <message>
        <source>歌词文件过大（超过 %1 行），未加载</source>
        <translation>Lyric file too large (over %1 lines), not loaded</translation>
    </message>
    <message>
        <source>无歌词</source>
        <translation>No lyrics</translation>
    </message>
    <message>
        <source>逐字</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>词</source>
        <translation>Lrc</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Type here</translation>
    </message>
    <message>
        <source>在线歌词搜索不可用</source>
        <translation>Online lyric search is not available</translation>
    </message>
</context>
<context>
    <name>Netease</name>
    <message>
        <source>网易云音乐</source>
        <translation>NetEase Music</translation>
    </message>
</context>
<context>
    <name>Online</name>
    <message>
        <source>操作成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Lyric_1 没有 LyricContent</source>
        <translation>Lyric_1 has no LyricContent</translation>
    </message>
    <message>
        <source>QQ对象转换异常</source>
        <translation>QQ Music's answer could not be read</translation>
    </message>
    <message>
        <source>不是 1024 位的 RSA 公钥</source>
        <translation>Not a 1024-bit RSA public key</translation>
    </message>
    <message>
        <source>不是 PEM 格式的公钥</source>
        <translation>Not a public key in PEM format</translation>
    </message>
    <message>
        <source>不是 RSA 公钥</source>
        <translation>Not an RSA public key</translation>
    </message>
    <message>
        <source>回复不是 JSON 对象</source>
        <translation>The answer is not a JSON object</translation>
    </message>
    <message>
        <source>回复不是 JSON</source>
        <translation>The answer is not JSON</translation>
    </message>
    <message>
        <source>回复没有可读的 code</source>
        <translation>The answer has no readable code</translation>
    </message>
    <message>
        <source>回复的 %1 不是文本</source>
        <translation>The answer's %1 is not text</translation>
    </message>
    <message>
        <source>无法加密请求</source>
        <translation>Cannot encrypt the request</translation>
    </message>
    <message>
        <source>无法打开 OpenSSL 的 libcrypto</source>
        <translation>Cannot open OpenSSL's libcrypto</translation>
    </message>
    <message>
        <source>无法读取的 Set-Cookie</source>
        <translation>An unreadable Set-Cookie</translation>
    </message>
    <message>
        <source>服务异常</source>
        <translation>The service failed</translation>
    </message>
    <message>
        <source>歌词 XML 含有 DTD</source>
        <translation>The lyric XML holds a DTD</translation>
    </message>
    <message>
        <source>歌词搜索的回复没有候选列表</source>
        <translation>The lyric search's answer has no list of candidates</translation>
    </message>
    <message>
        <source>没有候选歌词</source>
        <translation>No candidate lyrics</translation>
    </message>
    <message>
        <source>设置 %1 不是 http(s) 主机地址</source>
        <translation>The setting %1 is not an http(s) host address</translation>
    </message>
    <message>
        <source>设置 %1 不是至少 8 个字符的密钥</source>
        <translation>The setting %1 is not a key of at least 8 characters</translation>
    </message>
    <message>
        <source>设置 kugouDfid 不是 24 个字母和数字</source>
        <translation>The setting kugouDfid is not 24 letters and digits</translation>
    </message>
    <message>
        <source>设置 kugouKrcKey 不是 32 位十六进制（16 字节）</source>
        <translation>The setting kugouKrcKey is not 32 hexadecimal digits (16 bytes)</translation>
    </message>
    <message>
        <source>设置 kugouMid 不是 32 位小写十六进制</source>
        <translation>The setting kugouMid is not 32 lower-case hexadecimal digits</translation>
    </message>
    <message>
        <source>设置 kugouSalt 不是 32 个字母和数字</source>
        <translation>The setting kugouSalt is not 32 letters and digits</translation>
    </message>
    <message>
        <source>设置 neteaseHost 不是 http(s) 主机地址</source>
        <translation>The setting neteaseHost is not an http(s) host address</translation>
    </message>
    <message>
        <source>设置 neteaseLinuxapiKey 不是 16 字节</source>
        <translation>The setting neteaseLinuxapiKey is not 16 bytes</translation>
    </message>
    <message>
        <source>设置 neteaseRsaKey 无法使用：%1</source>
        <translation>The setting neteaseRsaKey cannot be used: %1</translation>
    </message>
    <message>
        <source>设置 neteaseWeapiIv 不是 16 字节</source>
        <translation>The setting neteaseWeapiIv is not 16 bytes</translation>
    </message>
    <message>
        <source>设置 neteaseWeapiKey 不是 16 字节</source>
        <translation>The setting neteaseWeapiKey is not 16 bytes</translation>
    </message>
    <message>
        <source>设置 qqGTk 不是正整数</source>
        <translation>The setting qqGTk is not a positive whole number</translation>
    </message>
    <message>
        <source>设置 qqLyricHost 不是 http(s) 主机地址</source>
        <translation>The setting qqLyricHost is not an http(s) host address</translation>
    </message>
    <message>
        <source>设置 qqSiteHost 不是主机名</source>
        <translation>The setting qqSiteHost is not a host name</translation>
    </message>
    <message>
        <source>设置 qqUnifiedHost 不是 http(s) 主机地址</source>
        <translation>The setting qqUnifiedHost is not an http(s) host address</translation>
    </message>
    <message>
        <source>酷狗对象转换异常</source>
        <translation>Kugou's answer could not be read</translation>
    </message>
</context>
<context>
    <name>Playback</name>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>文件无法读取</source>
        <translation>File cannot be read</translation>
    </message>
    <message>
        <source>音频输出设备无法打开</source>
        <translation>Cannot open the audio output device</translation>
    </message>
    <message>
        <source>文件格式无法识别</source>
        <translation>Unknown file format</translation>
    </message>
    <message>
        <source>没有可播放的音频</source>
        <translation>Nothing to play</translation>
    </message>
    <message>
        <source>音频地址无法打开</source>
        <translation>Cannot open the audio address</translation>
    </message>
    <message>
        <source>音频引擎出错（%1）</source>
        <translation>Audio engine error (%1)</translation>
    </message>
    <message>
        <source>不支持的音频地址</source>
        <translation>Unsupported audio address</translation>
    </message>
    <message>
        <source>无法播放：</source>
        <translation>Cannot play: </translation>
    </message>
</context>
<context>
    <name>Plugins</name>
    <message>
        <source>网址链接</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>账号信息</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>密码信息</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>支持多种存储的文件列表程序，使用 Gin 和 Solidjs</source>
        <translation>A file list program for many storages, built with Gin and SolidJS</translation>
    </message>
    <message>
        <source>基于 HTTP 1.1协议的通信协议</source>
        <translation>A file access protocol over HTTP 1.1</translation>
    </message>
    <message>
        <source>百度网盘</source>
        <translation>Baidu Netdisk</translation>
    </message>
    <message>
        <source>百度</source>
        <translation>Baidu</translation>
    </message>
    <message>
        <source>记录每一份热爱,让美好永远陪伴</source>
        <translation>Keep everything you love, always with you</translation>
    </message>
    <message>
        <source>授权码信息</source>
        <translation>Authorisation code</translation>
    </message>
    <message>
        <source>阿里云盘</source>
        <translation>Aliyun Drive</translation>
    </message>
    <message>
        <source>阿里巴巴</source>
        <translation>Alibaba</translation>
    </message>
    <message>
        <source>速度快、不打扰、够安全、易于分享的网盘，你可以在这里存储、管理和探索内容，尽情打造丰富的数字世界。</source>
        <translation>A fast, quiet and safe cloud drive that is easy to share: store, manage and explore your content.</translation>
    </message>
    <message>
        <source>123网盘</source>
        <translation>123Pan</translation>
    </message>
    <message>
        <source>支持免登录下载和直链下载多种方式</source>
        <translation>Downloads without sign-in and by direct link</translation>
    </message>
    <message>
        <source>夸克网盘</source>
        <translation>Quark Drive</translation>
    </message>
    <message>
        <source>电脑高效拍档 一键存爽快看</source>
        <translation>Your computer&apos;s partner: save in one click, watch at once</translation>
    </message>
    <message>
        <source>Cookie信息</source>
        <translation>Cookie</translation>
    </message>
    <message>
        <source>暂无文件</source>
        <translation>No files</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>敬请期待</source>
        <translation>Coming soon</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Type here</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>配置信息</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>用户 UID</source>
        <translation>User ID</translation>
    </message>
    <message>
        <source>插件名称</source>
        <translation>Plugin</translation>
    </message>
    <message>
        <source>用户昵称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>音乐路径</source>
        <translation>Music folder</translation>
    </message>
    <message>
        <source>登录时间</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>过期时间</source>
        <translation>Expires</translation>
    </message>
    <message>
        <source>生成歌单</source>
        <translation>Make playlist</translation>
    </message>
    <message>
        <source>选定文件夹</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>扫描歌曲: </source>
        <translation>Scanning songs: </translation>
    </message>
    <message>
        <source>蓝奏云</source>
        <translation>Lanzou Cloud</translation>
    </message>
    <message>
        <source>天翼云</source>
        <translation>Tianyi Cloud</translation>
    </message>
    <message>
        <source>华为云</source>
        <translation>Huawei Cloud</translation>
    </message>
    <message>
        <source>阿里云</source>
        <translation>Alibaba Cloud</translation>
    </message>
    <message>
        <source>腾讯云</source>
        <translation>Tencent Cloud</translation>
    </message>
    <message>
        <source>京东云</source>
        <translation>JD Cloud</translation>
    </message>
    <message>
        <source>滴滴云</source>
        <translation>DiDi Cloud</translation>
    </message>
    <message>
        <source>小米云</source>
        <translation>Xiaomi Cloud</translation>
    </message>
    <message>
        <source>金山云</source>
        <translation>Kingsoft Cloud</translation>
    </message>
    <message>
        <source>网易云</source>
        <translation>NetEase Cloud</translation>
    </message>
    <message>
        <source>和彩云</source>
        <translation>China Mobile Cloud</translation>
    </message>
    <message>
        <source>360云盘</source>
        <translation>360 Cloud Drive</translation>
    </message>
    <message>
        <source>微云</source>
        <translation>Weiyun</translation>
    </message>
    <message>
        <source>坚果云</source>
        <translation>Jianguoyun</translation>
    </message>
    <message>
        <source>海盗湾</source>
        <translation>The Pirate Bay</translation>
    </message>
    <message>
        <source>根目录</source>
        <translation>Root folder</translation>
    </message>
    <message>
        <source>扫描文件夹：%1</source>
        <translation>Folder to scan: %1</translation>
    </message>
    <message>
        <source>请填写：%1</source>
        <translation>Please fill in: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>Queue</name>
    <message>
        <source>播放列表</source>
        <translation>Queue</translation>
    </message>
    <message>
        <source>未知歌曲</source>
        <translation>Unknown song</translation>
    </message>
    <message>
        <source>未知艺人</source>
        <translation>Unknown artist</translation>
    </message>
    <message>
        <source>查看艺人</source>
        <translation>Go to artist</translation>
    </message>
    <message>
        <source>查看专辑</source>
        <translation>Go to album</translation>
    </message>
    <message>
        <source>取消喜欢</source>
        <translation>Unfavourite</translation>
    </message>
    <message>
        <source>收藏到喜欢</source>
        <translation>Favourite</translation>
    </message>
    <message>
        <source>删除歌曲</source>
        <translation>Delete song</translation>
    </message>
    <message>
        <source>保存歌单</source>
        <translation>Save as playlist</translation>
    </message>
    <message>
        <source>歌单名称</source>
        <translation>Playlist name</translation>
    </message>
</context>
<context>
    <name>Scrape</name>
    <message>
        <source>封面</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>歌手</source>
        <translation>Artist</translation>
    </message>
    <message>
        <source>专辑</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>风格</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>年份</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>歌词</source>
        <translation>Lyrics</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Type here</translation>
    </message>
    <message>
        <source>逐字</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>获取歌词失败，请检查网络连接或稍后再试。</source>
        <translation>Could not get the lyrics. Check the network connection or try again later.</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <source>哔哩哔哩</source>
        <translation>Bilibili</translation>
    </message>
    <message>
        <source>音乐</source>
        <translation>Songs</translation>
    </message>
    <message>
        <source>歌手</source>
        <translation>Artists</translation>
    </message>
    <message>
        <source>专辑</source>
        <translation>Albums</translation>
    </message>
    <message>
        <source>搜索记录</source>
        <translation>Recent searches</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Type here</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>开发者</source>
        <translation>Developer</translation>
    </message>
    <message>
        <source>关于作者：</source>
        <translation>About the maker:</translation>
    </message>
    <message>
        <source> - 创造价值</source>
        <translation> - Creating value</translation>
    </message>
    <message>
        <source>关于应用：</source>
        <translation>About the app:</translation>
    </message>
    <message>
        <source>露默音乐</source>
        <translation>Lumo Music</translation>
    </message>
    <message>
        <source> - 每周五更新</source>
        <translation> - updated every Friday</translation>
    </message>
    <message>
        <source>版本信息 :</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>下载最新版</source>
        <translation>Get latest</translation>
    </message>
    <message>
        <source>更新日志：</source>
        <translation>Change log:</translation>
    </message>
    <message>
        <source>是否确认清除缓存？</source>
        <translation>Clear the cache?</translation>
    </message>
    <message>
        <source>音乐库（歌单、收藏和账号）也会一并删除，随后程序将重新启动。</source>
        <translation>The library (playlists, favourites and accounts) will be deleted too, then the app restarts.</translation>
    </message>
    <message>
        <source>高品质</source>
        <translation>High</translation>
    </message>
    <message>
        <source>流畅</source>
        <translation>Smooth</translation>
    </message>
    <message>
        <source>清晰</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>自动缓存</source>
        <translation>Auto cache</translation>
    </message>
    <message>
        <source>缓存大小</source>
        <translation>Cache size</translation>
    </message>
    <message>
        <source>已缓存歌曲</source>
        <translation>Cached songs</translation>
    </message>
    <message>
        <source>%1首</source>
        <translation>%1 songs</translation>
    </message>
    <message>
        <source>清理</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清理缓存</source>
        <translation>Clear cache</translation>
    </message>
    <message>
        <source>更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>下载路径</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <source>下载音质</source>
        <translation>Download quality</translation>
    </message>
    <message>
        <source>已下载歌曲</source>
        <translation>Downloaded songs</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>System</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>无动画</source>
        <translation>None</translation>
    </message>
    <message>
        <source>0.5倍数</source>
        <translation>0.5×</translation>
    </message>
    <message>
        <source>1.0倍速</source>
        <translation>1.0×</translation>
    </message>
    <message>
        <source>2.0倍数</source>
        <translation>2.0×</translation>
    </message>
    <message>
        <source>无圆角</source>
        <translation>None</translation>
    </message>
    <message>
        <source>小圆角</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>中圆角</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>大圆角</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>本地语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>外观主题</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>颜色主题</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>音乐语言</source>
        <translation>Music language</translation>
    </message>
    <message>
        <source>音质选择</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>动画速率</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>圆角半径</source>
        <translation>Corners</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>左键/前进键</source>
        <translation>Left / Forward button</translation>
    </message>
    <message>
        <source>右键/后退键</source>
        <translation>Right / Back button</translation>
    </message>
    <message>
        <source>缩放窗口: 左键双击顶部</source>
        <translation>Maximise: double-click top</translation>
    </message>
    <message>
        <source>最小化窗口: 右键双击顶部</source>
        <translation>Minimise: right double-click top</translation>
    </message>
    <message>
        <source>锁定窗口: 左键长按顶部</source>
        <translation>Lock: long-press top</translation>
    </message>
    <message>
        <source>关闭窗口: 右键长按顶部</source>
        <translation>Close: right long-press top</translation>
    </message>
    <message>
        <source>前进: 左键单击/侧边前进键单击</source>
        <translation>Forward: click / Forward button</translation>
    </message>
    <message>
        <source>后退: 右键单击/侧边后退键单击</source>
        <translation>Back: right-click / Back button</translation>
    </message>
    <message>
        <source>应用快捷键</source>
        <translation>In the app</translation>
    </message>
    <message>
        <source>全局快捷键</source>
        <translation>Global</translation>
    </message>
    <message>
        <source>播放/暂停: Space空格键</source>
        <translation>Play/Pause: Space</translation>
    </message>
    <message>
        <source>播放/暂停: C + Shift + Space</source>
        <translation>Play/Pause: C + Shift + Space</translation>
    </message>
    <message>
        <source>上一曲: 左键</source>
        <translation>Previous: Left</translation>
    </message>
    <message>
        <source>上一曲: C + Shift + 左键</source>
        <translation>Previous: C + Shift + Left</translation>
    </message>
    <message>
        <source>下一曲: 右键</source>
        <translation>Next: Right</translation>
    </message>
    <message>
        <source>下一曲: C + Shift + 右键</source>
        <translation>Next: C + Shift + Right</translation>
    </message>
    <message>
        <source>加大音量: 上键</source>
        <translation>Volume up: Up</translation>
    </message>
    <message>
        <source>加大音量: C + Shift + 上键</source>
        <translation>Volume up: C + Shift + Up</translation>
    </message>
    <message>
        <source>减小音量: 下键</source>
        <translation>Volume down: Down</translation>
    </message>
    <message>
        <source>减小音量: C + Shift + 下键</source>
        <translation>Volume down: C + Shift + Down</translation>
    </message>
    <message>
        <source>静音: M键</source>
        <translation>Mute: M</translation>
    </message>
    <message>
        <source>静音: C + Shift + M键</source>
        <translation>Mute: C + Shift + M</translation>
    </message>
    <message>
        <source>鼠标操作：</source>
        <translation>Mouse:</translation>
    </message>
    <message>
        <source>键盘操作：</source>
        <translation>Keyboard:</translation>
    </message>
    <message>
        <source>开启全局</source>
        <translation>Global keys</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>QQ音乐</source>
        <translation>QQ Music</translation>
    </message>
    <message>
        <source>网易云音乐</source>
        <translation>NetEase Music</translation>
    </message>
    <message>
        <source>酷狗音乐</source>
        <translation>Kugou Music</translation>
    </message>
    <message>
        <source>哔哩哔哩</source>
        <translation>Bilibili</translation>
    </message>
    <message>
        <source>百度网盘</source>
        <translation>Baidu Netdisk</translation>
    </message>
    <message>
        <source>阿里云盘</source>
        <translation>Aliyun Drive</translation>
    </message>
    <message>
        <source>123网盘</source>
        <translation>123Pan</translation>
    </message>
    <message>
        <source>夸克网盘</source>
        <translation>Quark Drive</translation>
    </message>
    <message>
        <source>生成歌单</source>
        <translation>Make playlist</translation>
    </message>
    <message>
        <source>本地音源</source>
        <translation>Local sources</translation>
    </message>
    <message>
        <source>管理</source>
        <translation>Manage</translation>
    </message>
    <message>
        <source>插件音源</source>
        <translation>Plugin sources</translation>
    </message>
    <message>
        <source>创造价值</source>
        <translation>Creating value</translation>
    </message>
    <message>
        <source>退出登录</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>通用信息</source>
        <translation>General</translation>
    </message>
    <message>
        <source>音源数据</source>
        <translation>Sources</translation>
    </message>
    <message>
        <source>下载缓存</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>插件中心</source>
        <translation>Plugins</translation>
    </message>
    <message>
        <source>快捷操作</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>关于信息</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>Shared</name>
    <message>
        <source>未知年份</source>
        <translation>Unknown year</translation>
    </message>
    <message>
        <source>未知流派</source>
        <translation>Unknown genre</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Type here</translation>
    </message>
    <message>
        <source>请输入歌单名称</source>
        <translation>Playlist name</translation>
    </message>
    <message>
        <source>收藏到歌单</source>
        <translation>Add to list</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>是否关闭应用？</source>
        <translation>Quit the app?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>此页面将随在线服务一同推出</source>
        <translation>This page comes with the online services</translation>
    </message>
</context>
<context>
    <name>Sources</name>
    <message>
        <source>、</source>
        <translation> and </translation>
    </message>
    <message>
        <source>阿里云盘</source>
        <translation>Aliyun Drive</translation>
    </message>
    <message>
        <source>未配置应用凭据：</source>
        <translation>App credentials not configured: </translation>
    </message>
    <message>
        <source>夸克网盘</source>
        <translation>Quark Drive</translation>
    </message>
    <message>
        <source>Cookie无效
请使用Chrome浏览器获取Cookie</source>
        <translation>Invalid cookie
Please get the cookie with Chrome</translation>
    </message>
    <message>
        <source>123网盘</source>
        <translation>123Pan</translation>
    </message>
    <message>
        <source>服务器与本程序的版本不兼容</source>
        <translation>the server and this program are of incompatible versions</translation>
    </message>
    <message>
        <source>服务器不支持此登录方式</source>
        <translation>the server does not support this way of signing in</translation>
    </message>
    <message>
        <source>登录失败：%1</source>
        <translation>Sign-in failed: %1</translation>
    </message>
</context>
<context>
    <name>Supply</name>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>Tracks</name>
    <message>
        <source>%1 首歌</source>
        <translation>%1 songs</translation>
    </message>
    <message>
        <source> %1 个专辑</source>
        <translation> %1 albums</translation>
    </message>
    <message>
        <source>下一首播放</source>
        <translation>Play next</translation>
    </message>
    <message>
        <source>查看艺人</source>
        <translation>Go to artist</translation>
    </message>
    <message>
        <source>查看专辑</source>
        <translation>Go to album</translation>
    </message>
    <message>
        <source>删除歌曲</source>
        <translation>Delete song</translation>
    </message>
    <message>
        <source>设置音乐路径</source>
        <translation>Set music folder</translation>
    </message>
    <message>
        <source>未知歌曲</source>
        <translation>Unknown song</translation>
    </message>
    <message>
        <source>未知艺人</source>
        <translation>Unknown artist</translation>
    </message>
    <message>
        <source>加入播放列表</source>
        <translation>Play last</translation>
    </message>
    <message>
        <source>取消喜欢</source>
        <translation>Unfavourite</translation>
    </message>
    <message>
        <source>收藏到喜欢</source>
        <translation>Favourite</translation>
    </message>
</context>
</TS>
