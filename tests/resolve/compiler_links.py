#!/usr/bin/env python3
"""Checks a site's identifier links on real code against Free Pascal itself.

For each package below, a copy of its sources gets a `deprecated 'cgN'` hint on each
declaration it can carry one (routines, methods, properties, types, fields, constants and
variables of one name), the package's units are compiled with `fpc`, and every warning fpc
gives ("Symbol "Add" is deprecated: "cg812"") says which declaration the use it points at
resolves to. The site published from the unchanged tree (`codeglow-site
--identifier-links`) must link that use to that declaration's anchor, or leave it
unlinked: a link anywhere else is a fault. Prints the share linked per package; exit 1 on
a wrong link or when a package no longer compiles, 77 when fpc or the tree is missing.

  compiler_links.py --site build/site-identifiers --tree /usr/share/fpcsrc/3.2.2
"""
import argparse
import collections
import concurrent.futures
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected_links  # noqa: E402  (its tokens and its reading of fpc's positions)

SKIPPED = 77
# Packages whose units compile against the installed units alone: the units of each that
# are compiled (the rest of the folder is compiled as they use it), and the folders below it
# that hold Linux's units and include files.
PACKAGES = {
    "packages/fcl-json/src": (["fpjson.pp", "jsonscanner.pp", "jsonreader.pp", "jsonparser.pp",
                               "fpjsonrtti.pp", "jsonconf.pp"], []),
    "packages/fcl-passrc/src": (["pastree.pp", "pscanner.pp", "pparser.pp", "pasresolver.pp",
                                 "pasuseanalyzer.pas", "paswrite.pp", "passrcutil.pp"], []),
    "packages/fcl-xml/src": (["dtdmodel.pp", "xmlutils.pp", "dom.pp", "xmlreader.pp",
                              "xmltextreader.pp", "xmlread.pp", "xmlwrite.pp", "xpath.pp", "sax.pp",
                              "htmldefs.pp", "sax_html.pp", "dom_html.pp", "xmlconf.pp",
                              "xmlcfg.pp", "xmlstreaming.pp", "htmwrite.pp", "sax_xml.pp",
                              "xhtml.pp", "htmlelements.pp", "htmlwriter.pp"], []),
    "packages/fcl-base/src": (["contnrs.pp", "avl_tree.pp", "base64.pp", "blowfish.pp",
                               "bufstream.pp", "cachecls.pp", "csvreadwrite.pp", "csvdocument.pp",
                               "custapp.pp", "eventlog.pp", "fpexprpars.pp", "fpobserver.pp",
                               "fptemplate.pp", "fptimer.pp", "gettext.pp", "idea.pp", "inicol.pp",
                               "inifiles.pp", "iostream.pp", "maskutils.pp", "nullstream.pp",
                               "pooledmm.pp", "rtfpars.pp", "rttiutils.pp", "singleinstance.pp",
                               "streamcoll.pp", "streamex.pp", "streamio.pp", "syncobjs.pp",
                               "uriparser.pp", "wformat.pp", "whtml.pp", "wtex.pp", "ascii85.pp",
                               "advancedipc.pp", "pascodegen.pp"], ["unix"]),
    "packages/fcl-image/src": (["fpimage.pp", "fpcanvas.pp", "fpimgcanv.pp", "fppixlcanv.pp",
                                "pixtools.pp", "ellipses.pp", "clipping.pp", "fpcolhash.pas",
                                "fpditherer.pas", "fpquantizer.pas", "fpreadbmp.pp",
                                "fpwritebmp.pp", "fpreadpng.pp", "fpwritepng.pp", "fpreadpnm.pp",
                                "fpwritepnm.pp", "fpreadtga.pp", "fpwritetga.pp", "fpreadxpm.pp",
                                "fpwritexpm.pp", "fpreadgif.pas", "fpreadpcx.pas",
                                "fpwritepcx.pas", "fpreadtiff.pas", "fpwritetiff.pas",
                                "fpreadpsd.pas", "fpimggauss.pp", "extinterpolation.pp",
                                "fpbarcode.pp", "fpqrcodegen.pp"], []),
    "packages/fcl-process/src": (["process.pp", "pipes.pp", "simpleipc.pp", "dbugmsg.pp",
                                  "dbugintf.pp"], ["unix"]),
    "packages/fcl-pdf/src": (["fpttfencodings.pp", "fpparsettf.pp", "fpttf.pp",
                              "fpfonttextmapping.pp", "fpttfsubsetter.pp", "fppdf.pp"], []),
    "packages/rtl-objpas/src/inc": (["strutils.pp", "dateutils.pp", "variants.pp", "fmtbcd.pp",
                                     "convutils.pp", "stdconvs.pp", "widestrutils.pp"], []),
    "packages/fcl-js/src": (["jstoken.pp", "jsbase.pp", "jstree.pp", "jsscanner.pp",
                             "jsparser.pp", "jswriter.pp", "jssrcmap.pas"], []),
    "packages/fcl-registry/src": (["registry.pp", "xmlreg.pp"], []),
    "packages/hash/src": (["crc.pas", "md5.pp", "sha1.pp", "hmac.pp", "ntlm.pas", "uuid.pas",
                           "unixcrypt.pas"], []),
    "packages/regexpr/src": (["regexpr.pas", "regex.pp"], []),
    "packages/symbolic/src": (["symbolic.pas"], []),
    "packages/fcl-stl/src": (["gutil.pp", "gvector.pp", "gdeque.pp", "gstack.pp", "gqueue.pp",
                              "gset.pp", "gmap.pp", "ghashmap.pp", "ghashset.pp",
                              "gpriorityqueue.pp", "glinkedlist.pp", "garrayutils.pp"], []),
    "packages/fcl-res/src": (["resource.pp", "resreader.pp", "reswriter.pp", "elfreader.pp",
                              "elfwriter.pp", "coffreader.pp", "coffwriter.pp", "machoreader.pp",
                              "machowriter.pp", "resmerger.pp", "versionresource.pp",
                              "stringtableresource.pp", "groupiconresource.pp",
                              "bitmapresource.pp", "winpeimagereader.pp", "externalreader.pp",
                              "externalwriter.pp", "dfmreader.pp", "tlbreader.pp",
                              "acceleratorsresource.pp"], []),
    "packages/fv/src": (["app.pas", "asciitab.pas", "buildfv.pas", "colortxt.pas", "dialogs.pas",
                         "drivers.pas", "editors.pas", "fvcommon.pas", "fvconsts.pas",
                         "gadgets.pas", "histlist.pas", "inplong.pas", "memory.pas", "menus.pas",
                         "msgbox.pas", "outline.pas", "statuses.pas", "stddlg.pas", "sysmsg.pas",
                         "tabs.pas", "time.pas", "timeddlg.pas", "validate.pas", "views.pas"], []),
    "packages/fcl-net/src": (["cnetdb.pp", "fpsock.pp", "netdb.pp", "resolve.pp", "sslbase.pp",
                              "sslsockets.pp", "ssockets.pp"], ["unix"]),
    "packages/fcl-extra/src": (["daemonapp.pp", "fileinfo.pp"], ["unix"]),
    "packages/fcl-fpcunit/src": (["consoletestrunner.pas", "digesttestreport.pp", "fpcunit.pp",
                                  "fpcunitreport.pp", "latextestreport.pp", "plaintestreport.pp",
                                  "simpletestrunner.pas", "testdecorator.pp", "testregistry.pp",
                                  "testreport.pp", "testutils.pp", "ubmockobject.pp",
                                  "xmlreporter.pas", "xmltestreport.pp"], []),
    "packages/fcl-web/src/base": (["cgiapp.pp", "cgiprotocol.pp", "custcgi.pp", "custhttpapp.pp",
                                   "custweb.pp", "ezcgi.pp", "fpcgi.pp", "fpdatasetform.pp",
                                   "fphtml.pp", "fphttp.pp", "fphttpapp.pp", "fphttpclient.pp",
                                   "fphttpserver.pp", "fphttpstatus.pas", "fphttpwebclient.pp",
                                   "fpmimetypes.pp", "fpweb.pp", "fpwebclient.pp", "fpwebfile.pp",
                                   "fpwebproxy.pp", "httpdefs.pp", "httpprotocol.pp",
                                   "httproute.pp", "iniwebsession.pp", "restcodegen.pp",
                                   "tcwebmodule.pp", "webpage.pp", "websession.pp",
                                   "webutil.pp"], []),
    "packages/fcl-report/src": (["fpextfuncs.pp", "fprepexprpars.pp", "fpreportdom.pp"], []),
    "packages/fcl-db/src/dbase": (["dbf.pas", "dbf_avl.pas", "dbf_collate.pas", "dbf_common.pas",
                                   "dbf_cursor.pas", "dbf_dbffile.pas", "dbf_fields.pas",
                                   "dbf_idxcur.pas", "dbf_idxfile.pas", "dbf_lang.pas",
                                   "dbf_memo.pas", "dbf_parser.pas", "dbf_pgcfile.pas",
                                   "dbf_pgfile.pas", "dbf_prscore.pas", "dbf_prsdef.pas",
                                   "dbf_prssupp.pas", "dbf_str.pas", "dbf_str_ru.pas",
                                   "dbf_wtil.pas"], []),
    "packages/fppkg/src": (["fprepos.pp", "fpxmlrep.pp", "pkgcommands.pp", "pkgdownload.pp",
                            "pkgfphttp.pp", "pkgfpmake.pp", "pkgfppkg.pp", "pkgglobals.pp",
                            "pkghandler.pp", "pkgmessages.pp", "pkgmkconv.pp", "pkgoptions.pp",
                            "pkgpackagesstructure.pp", "pkgrepos.pp", "pkguninstalledsrcsrepo.pp",
                            "pkgwget.pp"], []),
    "packages/rtl-extra/src/inc": (["matrix.pp", "objects.pp", "real48utils.pp",
                                    "ucomplex.pp"], []),
    "packages/fcl-db/src/export": (["fpcsvexport.pp", "fpdbexport.pp", "fpdbfexport.pp",
                                    "fpfixedexport.pp", "fprtfexport.pp", "fpsimplejsonexport.pp",
                                    "fpsimplexmlexport.pp", "fpsqlexport.pp", "fpstdexports.pp",
                                    "fptexexport.pp", "fpxmlxsdexport.pp"], []),
    "packages/fcl-db/src/memds": (["memds.pp"], []),
    "packages/fcl-db/src/sdf": (["sdfdata.pp"], []),
    "packages/fpindexer/src": (["fpindexer.pp", "fpmasks.pp", "ireaderpas.pp", "ireadertxt.pp",
                                "memindexdb.pp", "sqldbindexdb.pp"], []),
    "packages/webidl/src": (["webidldefs.pp", "webidlparser.pp", "webidlscanner.pp",
                             "webidltopas.pp"], []),
    "packages/numlib/src": (["det.pas", "dsl.pas", "eig.pas", "eigh1.pas", "eigh2.pas", "int.pas",
                             "inv.pas", "iom.pas", "ipf.pas", "mdt.pas", "numlib.pas", "ode.pas",
                             "omv.pas", "roo.pas", "sle.pas", "spe.pas", "spl.pas", "typ.pas"], []),
    "packages/unzip/src": (["unzip51g.pp", "ziptypes.pp"], []),
    "packages/fcl-async/src": (["fpasync.pp"], ["unix"]),
    "packages/x11/src": (["cursorfont.pp", "deckeysym.pp", "fontconfig.pas", "hpkeysym.pp",
                          "keysym.pp", "sunkeysym.pp", "x.pp", "xatom.pp", "xcms.pp", "xf86dga.pp",
                          "xf86keysym.pp", "xf86vmode.pp", "xfixes.pp", "xft.pas", "xge.pp",
                          "xi.pp", "xi2.pp", "xinerama.pp", "xinput.pp", "xinput2.pp", "xkb.pp",
                          "xkblib.pp", "xlib.pp", "xrandr.pp", "xrender.pp", "xresource.pp",
                          "xshm.pp", "xutil.pp", "xv.pp", "xvlib.pp"], []),
    "packages/gmp/src": (["gmp.pas"], []),
    "packages/ncurses/src": (["form.pp", "menu.pp", "ncrt.pp", "ncurses.pp", "ocrt.pp",
                              "panel.pp"], []),
    "packages/fpmkunit/src": (["fpmkunit.pp"], []),
    "packages/hermes/src": (["hermes.pp"], []),
    "packages/openssl/src": (["fpopenssl.pp", "openssl.pas", "opensslsockets.pp"], []),
    "packages/odata/src": (["msgraph.pp", "odatabase.pp", "odataservice.pp", "office365client.pp",
                            "sharepoint.pp"], []),
    "packages/opengl/src": (["freeglut.pp", "gl.pp", "glext.pp", "glu.pp", "glut.pp",
                             "glx.pp"], []),
    "packages/fcl-web/src/restbridge": (["sqldbrestado.pp", "sqldbrestauth.pp",
                                         "sqldbrestauthini.pp", "sqldbrestbridge.pp",
                                         "sqldbrestcds.pp", "sqldbrestconst.pp", "sqldbrestcsv.pp",
                                         "sqldbrestdata.pp", "sqldbrestini.pp", "sqldbrestio.pp",
                                         "sqldbrestjson.pp", "sqldbrestmodule.pp",
                                         "sqldbrestschema.pp", "sqldbrestxml.pp"], []),
    "packages/fcl-web/src/jsonrpc": (["fpdispextdirect.pp", "fpextdirect.pp", "fpjsonrpc.pp",
                                      "webjsonrpc.pp"], []),
    "packages/rtl-generics/src": (["generics.collections.pas", "generics.defaults.pas",
                                   "generics.hashes.pas", "generics.helpers.pas",
                                   "generics.memoryexpanders.pas", "generics.strings.pas"], []),
    "packages/libvlc/src": (["libvlc.pp", "vlc.pp"], []),
    "packages/dbus/src": (["dbus.pas", "dbuscomp.pp"], []),
    "packages/bzip2/src": (["bzip2.pas", "bzip2comn.pp", "bzip2stream.pp"], []),
    "packages/sqlite/src": (["sqlite.pp", "sqlite3.pp", "sqlite3db.pas", "sqlite3dyn.pp",
                             "sqlite3ext.pp", "sqlitedb.pas"], []),
    "packages/libcurl/src": (["libcurl.pp"], []),
    "packages/postgres/src": (["dllist.pp", "dllistdyn.pp", "postgres.pp", "postgres3.pp",
                               "postgres3dyn.pp"], []),
    "packages/fcl-sound/src": (["fpwavformat.pas", "fpwavreader.pas", "fpwavwriter.pas"], []),
    "packages/uuid/src": (["libuuid.pp", "macuuid.pp"], []),
    "packages/ldap/src": (["lber.pas", "ldap.pas"], []),
    # Each file read once for each part of its unit, a define saying which part.
    "packages/gtk2/src": (["glib/glib2.pas", "pango/pango.pas", "atk/atk.pas",
                           "gtk+/gdk-pixbuf/gdk2pixbuf.pas"],
                          ["glib", "pango", "atk", "gtk+/gdk-pixbuf"]),
}
SUFFIXES = (".pp", ".pas", ".inc")
ROUTINE_WORDS = {"procedure", "function", "constructor", "destructor"}
# Words after a routine heading's ";" that belong to it, each followed by its own ";".
DIRECTIVES = {"overload", "virtual", "dynamic", "abstract", "override", "reintroduce", "static",
              "inline", "cdecl", "stdcall", "register", "pascal", "safecall", "message", "final",
              "assembler", "varargs", "external", "forward", "noreturn", "experimental",
              "platform", "unimplemented", "deprecated", "enumerator", "compilerproc", "local",
              "nostackframe", "interrupt", "iocheck", "dispid", "winapi", "hardfloat",
              "mwpascal", "softfloat", "vectorcall"}
HINTS = {"deprecated", "experimental", "platform", "unimplemented", "library"}
SECTION_WORDS = {"type", "var", "const", "threadvar", "resourcestring", "begin", "implementation",
                 "interface", "initialization", "finalization", "label", "uses", "end"}
# What may stand before the name a declaration of a section starts with.
STATEMENT_STARTS = {";", "type", "var", "const", "threadvar", "private", "public", "protected",
                    "published", "end"}
BODY_WORDS = {"record", "object", "class", "interface", "dispinterface", "objcclass",
              "objcprotocol", "helper"}
VISIBILITY = {"private", "protected", "public", "published", "strict", "automated"}
MARKED = re.compile(r"^cg_\d+$")
LISTING = re.compile(r'<pre class="listing">\n(.*?)</pre></main>', re.S)
PIECE = re.compile(r'<a (?:id="([^"]*)" )?href="([^"]*)">|<[^>]+>|[^<]+')


# --- Marking the copy ---------------------------------------------------------------------

class Marks:
    """What was inserted into the copy: the declaration of each marker (file relative to
    the tree, line, column of its name, name), where its hint went in the marked file
    (absolute path, line, column), and per file and line the hints' original columns and
    sizes, to take fpc's columns back to the unchanged source's."""

    def __init__(self):
        self.declaration = {}
        self.place = {}
        self.inserted = collections.defaultdict(list)
        self.routines = set()  # the markers of routines and methods

    def original_column(self, path, line, column):
        """The column in the unchanged source of the marked file's column; None within a
        hint that was put in."""
        moved, shift = 0, 0
        for at, size in sorted(self.inserted[(path, line)]):
            if at + shift <= column < at + shift + size:
                return None
            if at + shift < column:
                moved += size
            shift += size
        return column - moved


def closing(code, opening):
    """The index of the ")" that closes the "(" at code[opening] (the last token if none)."""
    depth = 0
    for index in range(opening, len(code)):
        depth += {"(": 1, ")": -1}.get(code[index].text, 0)
        if depth == 0:
            return index
    return len(code) - 1


def statement_end(code, start):
    """The index of the ";" that ends the declaration from code[start], counting brackets
    and the bodies of records, classes and objects; None at the end of the section."""
    depth = 0
    index = start
    while index < len(code):
        token = code[index]
        word = token.text.lower() if token.kind == "ident" else None
        if token.text in ("(", "["):
            depth += 1
        elif token.text in (")", "]"):
            depth -= 1
        elif word in BODY_WORDS:
            following = code[index + 1] if index + 1 < len(code) else None
            if word == "class" and following is not None and following.kind == "ident" and \
                    following.text.lower() in ("of", "function", "procedure", "helper"):
                pass
            elif word == "helper" or following is None or following.text == ";":
                pass
            elif following.text == "(" and word in ("class", "interface", "object"):
                close = closing(code, index + 1)
                if close + 1 < len(code) and code[close + 1].text != ";":
                    depth += 1
                index = close
            else:
                depth += 1
        elif word == "end":
            depth -= 1
        elif token.text == ";" and depth == 0:
            return index
        if depth < 0:
            return None
        index += 1
    return None


def routine_end(code, name_end):
    """The last ";" of a routine heading whose name ends at code[name_end]: its parameters,
    result and directives; and the directives, lower case."""
    index = name_end + 1
    if index < len(code) and code[index].text == "(":
        index = closing(code, index) + 1
    while index < len(code) and code[index].text != ";":
        index += 1
    directives = set()
    while index + 1 < len(code) and code[index + 1].kind == "ident" and \
            code[index + 1].text.lower() in DIRECTIVES:
        directives.add(code[index + 1].text.lower())
        index += 2
        while index < len(code) and code[index].text != ";":
            index += 1
    return (index if index < len(code) else None), directives


INCLUDE = re.compile(r"\{\$(?:i|include)\s+([^}\s]+)\s*\}", re.I)


def included_name(written):
    """The file name an include directive's argument names, lower case, ".inc" added."""
    name = os.path.basename(written.strip("'")).lower()
    return name if "." in name else name + ".inc"


def starts_implementation(token, starters):
    """Whether token begins a unit's implementation: the word, or the include directive of a
    file (its name in starters) that holds the word (ncurses' ocrt.pp and its ncrt.inc)."""
    if token.kind == "ident":
        return token.text.lower() == "implementation"
    match = INCLUDE.match(token.text) if token.kind == "comment" else None
    return bool(match) and included_name(match.group(1)) in starters


def implementation_starters(codes):
    """Of a package's files' tokens (file -> tokens), the names of those that hold the word
    "implementation", as include directives name them."""
    return {os.path.basename(path).lower() for path, code in codes.items()
            if any(t.kind == "ident" and t.text.lower() == "implementation" for t in code)}


def routine_headings(code, starters=frozenset()):
    """(name index, end, directives, in an implementation part) of each heading of a
    routine outside types, methods' bodies ("TFoo.Bar") included."""
    found = []
    in_implementation = False
    for index, token in enumerate(code):
        word = token.text.lower() if token.kind == "ident" else None
        previous = code[index - 1].text.lower() if index > 0 else ";"
        if starts_implementation(token, starters):
            in_implementation = True
        if word in ROUTINE_WORDS and previous not in ("=", ":", "of", "(", ",") and \
                index + 1 < len(code) and code[index + 1].kind == "ident":
            last = index + 1
            while last + 2 < len(code) and code[last + 1].text == "." and \
                    code[last + 2].kind == "ident":
                last += 2
            end, directives = routine_end(code, last)
            found.append((index + 1, end, directives, in_implementation))
    return found


def awaited_bodies(codes, starters=frozenset()):
    """Of a package's files' tokens (file -> tokens), the names of routines whose bodies
    come after a heading in another place: one before a unit's implementation, or one
    declared forward; and the names with headings in more than one file. A body's hint
    would replace its heading's as the one fpc reports, so bodies are not marked."""
    declared, files_of = set(), collections.defaultdict(set)
    for path, code in codes.items():
        has_implementation = any(starts_implementation(t, starters) for t in code)
        for name_at, _, directives, in_implementation in routine_headings(code, starters):
            if name_at + 1 < len(code) and code[name_at + 1].text in (".", "<"):
                continue
            name = code[name_at].bare().lower()
            files_of[name].add(path)
            if "forward" in directives or has_implementation and not in_implementation:
                declared.add(name)
    return declared, {name for name, paths in files_of.items() if len(paths) > 1}


def declarations_of(code, awaited=frozenset(), shared=frozenset(), starters=frozenset()):
    """(name index, where the hint goes, before or after that token) of each declaration a
    hint can be added to. Routines named in awaited have their headings elsewhere (see
    awaited_bodies): here they are bodies, but for a forward heading and, in a unit, the
    interface's. In an include file, a routine named in shared may be either: not marked."""
    found = []
    has_implementation = any(starts_implementation(t, starters) for t in code)
    section = None
    interface_routines = set()
    forwarded = set()
    in_implementation = False
    index = 0
    while index < len(code):
        token = code[index]
        word = token.text.lower() if token.kind == "ident" else None
        previous = code[index - 1].text.lower() if index > 0 else ";"
        if starts_implementation(token, starters):
            in_implementation = True
            section = None
        if word == "resourcestring":  # takes no hint
            section = None
            index += 1
            continue
        if word in ("type", "var", "const", "threadvar") and previous in (";", "]") or \
                word in ("type", "var", "const") and previous in ("private", "public", "protected",
                                                                  "published", "class", "strict"):
            section = word
            index += 1
            continue
        if word in ("begin", "implementation", "initialization", "finalization", "asm"):
            section = None
        if word in ROUTINE_WORDS and previous not in ("=", ":", "of", "(", ","):
            name_at = index + 1
            if name_at < len(code) and code[name_at].kind == "ident":
                dotted = name_at + 1 < len(code) and code[name_at + 1].text == "."
                generic = name_at + 1 < len(code) and code[name_at + 1].text == "<"
                name = code[name_at].bare().lower()
                last = name_at  # a method body's name is dotted: "TFoo.Bar"
                while last + 2 < len(code) and code[last + 1].text == "." and \
                        code[last + 2].kind == "ident":
                    last += 2
                end, directives = routine_end(code, last)
                hinted = bool(directives & HINTS)
                declares = "forward" in directives or has_implementation and not in_implementation
                body = in_implementation and name in interface_routines or \
                    not declares and name in awaited or \
                    not has_implementation and name in shared
                if not dotted and not generic and not hinted and not body and end is not None:
                    found.append((name_at, end, "after"))
                    if not in_implementation:
                        interface_routines.add(name)
                # The parameters are no declarations of the section around the heading.
                index = end + 1 if end is not None and not generic else name_at + 1
                continue
        if word == "property" and index + 1 < len(code) and code[index + 1].kind == "ident":
            end = index + 1
            depth = 0
            while end < len(code):
                depth += {"[": 1, "]": -1}.get(code[end].text, 0)
                if code[end].text == ";" and depth == 0:
                    break
                end += 1
            hinted = False
            while end + 1 < len(code) and code[end + 1].kind == "ident" and \
                    code[end + 1].text.lower() in {"default", "nodefault"} | HINTS:
                hinted = hinted or code[end + 1].text.lower() in HINTS
                end += 2
                while end < len(code) and code[end].text != ";":
                    end += 1
            if not hinted and end < len(code):
                found.append((index + 1, end, "after"))
            index = end
            continue
        if section is not None and token.kind == "ident" and \
                word not in SECTION_WORDS | VISIBILITY | ROUTINE_WORDS and \
                previous in STATEMENT_STARTS and \
                index + 1 < len(code) and code[index + 1].text in ("=", ":"):
            end = statement_end(code, index)
            if end is None:
                section = None
                index += 1
                continue
            texts = {t.text.lower() for t in code[index:end] if t.kind == "ident"}
            # "TFoo = class;" and "EFoo = class(EBar);": a hint there would be read as a
            # member's name.
            forward = code[end - 1].text.lower() in ("class", "interface") or (
                code[end - 1].text == ")" and any(t.text.lower() in ("class", "interface", "object")
                                                  for t in code[index + 2:index + 4]))
            name = token.bare().lower()
            if forward:
                forwarded.add(name)
            # A class declared forward first keeps the hints of that declaration.
            elif not (texts & HINTS) and "absolute" not in texts and name not in forwarded:
                found.append((index, end, "before"))
            # Members of a record, class or object declared here are found inside it.
            if code[index + 1].text == "=" and (texts & BODY_WORDS):
                index += 2
                continue
            index = end + 1
            continue
        index += 1
    return found


def read_for_marking(original):
    """The text of a source and its tokens as the marking reads them: comments are passed
    over, but not compiler directives (a hint after a directive after a heading, "inline;"
    under {$ifdef}, might be in code a condition leaves out)."""
    with open(original, "rb") as stream:
        text = stream.read().decode("latin-1")
    return text, [t for t in expected_links.tokenize(text)
                  if t.kind != "comment" or t.text.startswith("{$")]


def mark_file(original, path, relative_path, marks, excluded, awaited, shared, starters):
    """Writes the source original to path with a hint on each declaration that can take
    one, but those whose names stand at a place in excluded."""
    text, code = read_for_marking(original)
    lines = text.split("\n")
    insertions = []
    for name_at, at, side in declarations_of(code, awaited, shared, starters):
        name = code[name_at]
        if (relative_path, name.line, name.column) in excluded:
            continue
        marker = f"cg_{len(marks.declaration)}"
        marks.declaration[marker] = (relative_path, name.line, name.column, name.bare())
        if name_at > 0 and code[name_at - 1].text.lower() in ROUTINE_WORDS:
            marks.routines.add(marker)
        anchor = code[at]
        column = anchor.column if side == "before" else anchor.column + len(anchor.text)
        hint = f" deprecated '{marker}'" + (";" if side == "after" else "")
        insertions.append((anchor.line, column, hint, marker))
    # From the last, so earlier positions stay where they are.
    for line, column, hint, marker in sorted(insertions, reverse=True):
        row = lines[line - 1]
        lines[line - 1] = row[:column - 1] + hint + row[column - 1:]
        marks.inserted[(relative_path, line)].append((column, len(hint)))
    for line, column, hint, marker in insertions:
        shift = sum(len(h) for l, c, h, _ in insertions if l == line and c < column)
        marks.place[marker] = (os.path.realpath(path), line, column + shift)
    with open(path, "wb") as stream:
        stream.write("\n".join(lines).encode("latin-1"))


def mark_package(tree, package, copy_top, excluded):
    """Marks a copy of the package's sources below copy_top."""
    marks = Marks()
    top = os.path.join(tree, package)
    sources = sorted(os.path.join(folder, name) for folder, _, names in os.walk(top)
                     for name in names if name.lower().endswith(SUFFIXES))
    codes = {path: read_for_marking(path)[1] for path in sources}
    starters = implementation_starters(codes)
    awaited, shared = awaited_bodies(codes, starters)
    for original in sources:
        relative_path = os.path.relpath(original, tree)
        path = os.path.join(copy_top, relative_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        mark_file(original, path, relative_path, marks, excluded, awaited, shared, starters)
    return marks


# --- Compiling ----------------------------------------------------------------------------

def compile_units(fpc, folder, units, more, output):
    """fpc's deprecation warnings for the units (each compiled once), and its errors."""
    warnings, errors = [], []
    folders = [folder] + [os.path.join(folder, below) for below in more]
    paths = [f"-F{kind}{path}" for path in folders for kind in "ui"]
    for unit in units:
        run = subprocess.run([fpc, "-vwbe", "-Cn", "-FU" + output, *paths,
                              os.path.join(folder, unit)], cwd=output, capture_output=True,
                             text=True, errors="replace")
        for line in (run.stdout + run.stderr).splitlines():
            match = expected_links.WARNING.match(line)
            if match and MARKED.match(match["marker"]):
                warnings.append((os.path.realpath(match["file"]), int(match["line"]),
                                 int(match["column"]), match["name"], match["marker"]))
            elif expected_links.PROBLEM.search(line):
                errors.append(line)
    return warnings, errors


def failing_markers(errors, marks):
    """For each place fpc rejects, the marker inserted nearest before it in that file: a
    place where the grammar takes no hint."""
    bad = set()
    for error in errors:
        match = re.match(r"^(.+)\((\d+),(\d+)\) (?:Error|Fatal)", error)
        if not match:
            continue
        path = os.path.realpath(match[1])
        at = (int(match[2]), int(match[3]))
        before = [(place, marker) for marker, (file, *place) in marks.place.items()
                  if file == path and tuple(place) <= at]
        if before:
            bad.add(max(before)[1])
    return bad


# --- The site's links ---------------------------------------------------------------------

def page_links(site, relative_path):
    """(line, column) -> (href, id) of each link of the page of a source, and (line,
    column) -> id of each declaration's anchor; None for a page that is not there."""
    page = os.path.join(site, relative_path + ".html")
    if not os.path.exists(page):
        return None
    with open(page, encoding="utf-8") as stream:
        listing = LISTING.search(stream.read())
    links, anchors = {}, {}
    line, column = 1, 1
    for match in PIECE.finditer(listing.group(1) if listing else ""):
        piece = match.group(0)
        if match.group(2) is not None:  # a link's text, keyword markup and all, follows
            if match.group(1):
                anchors[(line, column)] = match.group(1)
            links[(line, column)] = (html.unescape(match.group(2)), match.group(1))
            continue
        if piece.startswith("<"):
            continue
        for char in html.unescape(piece):
            if char == "\n":
                line, column = line + 1, 1
            else:
                column += len(char.encode("utf-8"))
    return links, anchors


def resolve_href(page_path, href):
    """(the source a link goes to, its anchor): href is relative to the page of page_path."""
    target, _, anchor = href.partition("#")
    if not target:
        return page_path, anchor
    target = urllib.parse.unquote(target)
    joined = os.path.normpath(os.path.join(os.path.dirname(page_path), target))
    return joined.removesuffix(".html"), anchor


def counterpart_of(page, path, line, column):
    """(source, anchor) that the declaring name at line and column of path's page links to:
    a routine's heading to its body and back; None where it links to nothing else."""
    link = page[0].get((line, column))
    return resolve_href(path, link[0]) if link is not None else None


def heading_at(page_of, marks, path, line, column):
    """The routine heading whose name stands at line and column (of the original) of path:
    its name, parameters and result as lower-case texts; None where no routine is named."""
    code = page_of(path)[0]
    for k, token in enumerate(code):
        if token.line != line or marks.original_column(path, token.line, token.column) != column:
            continue
        if k == 0 or code[k - 1].text.lower() not in ROUTINE_WORDS:
            return None
        end = k + 1
        if end < len(code) and code[end].text == "(":
            end = closing(code, end) + 1
        if end + 1 < len(code) and code[end].text == ":":
            end += 2
        return [t.text.lower() for t in code[k:end]]
    return None


def same_heading(page_of, marks, declared, target):
    """Whether the declaring name target (source, anchor) links to is a heading of the routine
    declared at declared (source, line, column), written alike: its body in another file."""
    page = page_of(target[0])[1] if target[0] != declared[0] else None
    if page is None:
        return False
    at = next((place for place, anchor in page[1].items() if anchor == target[1]), None)
    if at is None:
        return False
    heading = heading_at(page_of, marks, declared[0], declared[1], declared[2])
    return heading is not None and heading == heading_at(page_of, marks, target[0], *at)


def heading_tokens(code):
    """The indexes of the tokens of routine headings and property declarations, from the
    keyword to the ";" that ends the parameters and result: fpc checks no hints there."""
    inside = set()
    for k, token in enumerate(code):
        word = token.text.lower() if token.kind == "ident" else None
        if word not in ROUTINE_WORDS and word != "property":
            continue
        depth = 0
        for end in range(k, len(code)):
            depth += {"(": 1, "[": 1, ")": -1, "]": -1}.get(code[end].text, 0)
            if code[end].text == ";" and depth <= 0:
                break
        inside.update(range(k, end + 1))
    return inside


SILENT_AFTER = {"class", "object", "interface", "dispinterface", "default", "sizeof", "bitsizeof",
                "typeinfo", "typeof", "low", "high"}


def in_parentheses_of(code, k, words):
    """Whether code[k] stands in a list of names in parentheses right after one of words:
    "class(TParent, IIntf)", "Default(TRec)"."""
    if k is None:
        return False
    at = k - 1
    while at > 0 and (code[at].kind == "ident" or code[at].text in (",", ".")):
        at -= 1
    return at > 0 and code[at].text == "(" and code[at - 1].kind == "ident" and \
        code[at - 1].text.lower() in words


def units_including(tree, package):
    """Each source of the package (relative to the tree) -> the sources that include it,
    directly or through other include files, found by file name within the package."""
    top = os.path.join(tree, package)
    by_name, included = {}, collections.defaultdict(set)
    for folder, _, names in os.walk(top):
        for name in names:
            if name.lower().endswith(SUFFIXES):
                by_name.setdefault(name.lower(), os.path.relpath(os.path.join(folder, name), tree))
    for path in by_name.values():
        with open(os.path.join(tree, path), "rb") as stream:
            text = stream.read().decode("latin-1")
        for match in INCLUDE.finditer(text):
            name = included_name(match.group(1))
            if name in by_name:
                included[by_name[name]].add(path)
    closed = {}
    for path in by_name.values():
        seen, stack = set(), [path]
        while stack:
            for includer in included[stack.pop()] - seen:
                seen.add(includer)
                stack.append(includer)
        closed[path] = seen
    return closed


def silent_links(pages, marks, proved, reported, counts, including):
    """Links, in the files fpc reported uses in, to a marked declaration at a use fpc gave
    no warning for (proved: the file, line and column of the uses it did; reported: the
    file, line and marker of every warning): there the compiler took another declaration,
    or none. including: the files that include each file (units_including)."""
    marked = {}
    for marker, (path, line, column, _) in marks.declaration.items():
        page = pages.get(path)
        if page is not None and page[1] is not None and (line, column) in page[1][1]:
            marked[(path, page[1][1][(line, column)])] = marker
    problems = []
    for path, (code, links) in pages.items():
        if links is None:
            continue
        starts = {(t.line, marks.original_column(path, t.line, t.column)): k
                  for k, t in enumerate(code)}
        headings = heading_tokens(code)
        for (line, column), (href, anchor) in links[0].items():
            if anchor or (path, line, column) in proved:
                continue
            target = resolve_href(path, href)
            # Within the declaring unit (its files and those it includes) fpc passes over
            # some uses (types named in its own declarations): only other units' uses are
            # held to its silence. A warning for
            # the marker near the line, that its position did not place, counts as given
            # here (fpc counts a few lines short after a string that runs over a line end in
            # code a false condition leaves out).
            same_unit = target[0] == path or target[0] in including.get(path, ()) or \
                including.get(target[0], set()) & including.get(path, set())
            if target not in marked or same_unit or \
                    any((path, near, marked[target]) in reported
                        for near in range(line - 3, line + 3)):
                continue
            k = starts.get((line, column))
            before = code[k - 1].text.lower() if k else ""
            after = code[k + 1].text if k is not None and k + 1 < len(code) else ""
            # Where fpc never warns: in routine headings (parameters, results, a method
            # body's qualifier), in property declarations, at an "inherited" call, after @
            # (through a dotted name: "@TTable.Load"), after "class of" and a pointer
            # type's "^", after a helper's "for", at a field's name
            # in a record constant, among a class's ancestors and in the argument of
            # Default, SizeOf and the like.
            start = k
            while start is not None and start >= 2 and code[start - 1].text == "." and \
                    code[start - 2].kind == "ident":
                start -= 2
            before_name = code[start - 1].text.lower() if start else ""
            class_of = before == "of" and k >= 2 and code[k - 2].text.lower() == "class"
            helped = before == "for" and k >= 2 and code[k - 2].text.lower() == "helper"
            # A routine named without "(" may be a procedural value ("Table = (Twice, ...)",
            # "P := Twice" in mode Delphi), which fpc does not warn for either.
            value = marked[target] in marks.routines and after != "("
            if k in headings or before in ("inherited", "@", "^") or before_name == "@" or \
                    class_of or helped or value or before in ("(", ";") and after == ":" or \
                    in_parentheses_of(code, k, SILENT_AFTER):
                counts["silent by rule"] += 1
                continue
            counts["silent"] += 1
            problems.append(f"{path}:{line}:{column}: links to {target[0]}#{target[1]}, "
                            "which fpc does not report there")
    return problems


# --- The comparison -----------------------------------------------------------------------

def check_package(fpc, tree, site, package, units, more, work):
    copy_top = os.path.join(work, "tree")
    copy = os.path.join(copy_top, package)
    # Where the grammar takes no hint the compiler says so: those go, and it compiles again.
    excluded = set()
    for attempt in range(40):
        shutil.rmtree(copy_top, ignore_errors=True)
        marks = mark_package(tree, package, copy_top, excluded)
        output = os.path.join(work, f"out{attempt}")
        os.makedirs(output)
        warnings, errors = compile_units(fpc, copy, units, more, output)
        shutil.rmtree(output)
        if not errors:
            break
        bad = failing_markers(errors, marks)
        if not bad:
            return None, [f"{package}: does not compile:\n  " + "\n  ".join(errors[:5])]
        excluded |= {tuple(marks.declaration[marker][:3]) for marker in bad}
    else:
        return None, [f"{package}: does not compile after {len(excluded)} hints were taken "
                      "out:\n  " + "\n  ".join(errors[:5])]
    pages = {}  # file -> (the marked copy's tokens, page_links of its page)
    positions = {}  # file -> its tokens' (line, column), for use_index

    def page_of(relative_path):
        if relative_path not in pages:
            with open(os.path.join(copy_top, relative_path), "rb") as stream:
                code = expected_links.tokenize(stream.read().decode("latin-1"))
            pages[relative_path] = (code, page_links(site, relative_path))
            positions[relative_path] = [(t.line, t.column) for t in code]
        return pages[relative_path]

    proved = set()  # (file, line, column) of the uses placed
    reported = set()  # (file, line, marker) of every warning, placed or not
    problems = []
    counts = collections.Counter()
    seen = set()
    for path, line, column, name, marker in warnings:
        relative_path = os.path.relpath(path, copy_top)
        if relative_path.startswith(".."):  # in an installed unit ("objpas.ppu:objpas.pp")
            counts["not placed"] += 1
            continue
        reported.add((relative_path, line, marker))
        if (relative_path, line, column, marker) in seen:
            continue
        seen.add((relative_path, line, column, marker))
        code, links = page_of(relative_path)
        index = expected_links.use_index(code, line, column, expected_links.name_parts(name),
                                         positions[relative_path])
        if index is None or links is None:
            counts["not placed"] += 1
            continue
        use = code[index]
        use_line = use.line
        use_column = marks.original_column(relative_path, use.line, use.column)
        declared_path, declared_line, declared_column, declared_name = marks.declaration[marker]
        declared_page = page_of(declared_path)[1]
        if declared_page is None:
            counts["not placed"] += 1
            continue
        counts["proved"] += 1
        want = declared_page[1].get((declared_line, declared_column))
        got = links[0].get((use_line, use_column))
        if got is None:
            counts["unlinked"] += 1
            continue
        if got[1]:  # the declaring name itself: fpc reports a forward type's body here
            counts["declaring"] += 1
            continue
        target = resolve_href(relative_path, got[0])
        proved.add((relative_path, use_line, use_column))
        if want is not None and target == (declared_path, want):
            counts["linked"] += 1
        elif want is not None and (
                target == counterpart_of(declared_page, declared_path, declared_line,
                                         declared_column) or
                same_heading(page_of, marks, (declared_path, declared_line, declared_column),
                             target)):
            # The routine's body where its heading is fpc's answer: a file several units
            # include holds the body, and the heading is in one of those units only.
            counts["linked"] += 1
            counts["to its counterpart"] += 1
        else:
            counts["wrong"] += 1
            problems.append(f"{relative_path}:{use_line}:{use_column} {use.bare()}: links to "
                            f"{target[0]}#{target[1]}; fpc: {declared_name} at "
                            f"{declared_path}:{declared_line}:{declared_column} "
                            f"({want or 'no anchor there'})")
    problems += silent_links(pages, marks, proved, reported, counts,
                             units_including(tree, package))
    counts["markers"] = len(marks.declaration)
    counts["refused"] = len(excluded)
    counts["rounds"] = attempt + 1
    return counts, problems


def check_in_temporary(job):
    """check_package for one job (fpc, tree, site, package, units, more), in a temporary
    directory of its own."""
    with tempfile.TemporaryDirectory(prefix="compiler-links-") as work:
        return check_package(*job, work)


def finds_fcl_units(fpc):
    """Whether fpc compiles a program that uses a unit of the installed FCL."""
    with tempfile.TemporaryDirectory(prefix="compiler-links-") as work:
        program = os.path.join(work, "uses_fcl.pas")
        with open(program, "w", encoding="ascii") as stream:
            stream.write("program uses_fcl;\nuses contnrs, uriparser;\nbegin\nend.\n")
        run = subprocess.run([fpc, "-Cn", "-FU" + work, "-FE" + work, program], cwd=work,
                             capture_output=True)
        return run.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--fpc", default="fpc")
    parser.add_argument("--package", action="append", help="only these (default: all)")
    options = parser.parse_args()
    if shutil.which(options.fpc) is None:
        print(f"SKIPPED: {options.fpc} is not installed (apt-get install fp-compiler)")
        return SKIPPED
    if not os.path.isdir(options.tree) or not os.path.isdir(options.site):
        print(f"SKIPPED: {options.tree} or {options.site} is missing")
        return SKIPPED
    if not finds_fcl_units(options.fpc):
        print("SKIPPED: fpc finds no FCL units (apt-get install fp-units-fcl-3.2.2)")
        return 1 if os.environ.get("CI") == "true" else SKIPPED
    failed = False
    chosen = [(package, units, more) for package, (units, more) in PACKAGES.items()
              if not options.package or package in options.package]
    # The packages are checked side by side, each in a process of its own.
    jobs = [(options.fpc, options.tree, options.site, package, units, more)
            for package, units, more in chosen]
    with concurrent.futures.ProcessPoolExecutor(max(1, min(len(jobs), os.cpu_count() or 1))) \
            as pool:
        results = list(pool.map(check_in_temporary, jobs))
    for (package, _, _), (counts, problems) in zip(chosen, results):
        for problem in problems:
            print("FAILED " + problem)
        failed = failed or bool(problems)
        if counts is None:
            continue
        proved = counts["proved"]
        print(f"{package}: {counts['markers']} declarations marked, {proved} uses fpc resolves "
              f"to them: {counts['linked']} linked there "
              f"({100 * counts['linked'] / max(proved, 1):.1f} %, "
              f"{counts['to its counterpart']} to the routine's body or heading), "
              f"{counts['unlinked']} unlinked, {counts['wrong']} linked elsewhere; "
              f"{counts['not placed']} not found in the source as reported; links to them "
              f"where fpc is silent: {counts['silent']} ({counts['silent by rule']} where it "
              f"gives no warnings); {counts['refused']} hints fpc did not take, "
              f"{counts['rounds']} compilations")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
