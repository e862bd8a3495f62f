// Translations of the English texts the back end sends, keyed by the exact English text.
import type { BackendTables } from '../texts.svelte';

export default {
  fr: {
    "This build has no release source set, so it cannot check for or download launcher updates.":
      "Cette version n’a pas de source de publication définie\u00a0: elle ne peut ni chercher ni télécharger de mise à jour du lanceur.",
    "This build has no pinned digest for nevrel-v0.7.2-win-x64":
      "Cette version n’a pas d’empreinte enregistrée pour nevrel-v0.7.2-win-x64",
    "This build has no download address for nevrel-v0.7.2-win-x64":
      "Cette version n’a pas d’adresse de téléchargement pour nevrel-v0.7.2-win-x64",
    "A mod is being installed or removed: wait until it ends, then try again.":
      "Un mod est en cours d’installation ou de suppression\u00a0: attendez la fin, puis réessayez.",
    "A runtime is being installed or removed: wait until it ends, then try again.":
      "Un runtime est en cours d’installation ou de suppression\u00a0: attendez la fin, puis réessayez.",
    "A benchmark is running: wait until it ends or stop it, then try again.":
      "Un benchmark est en cours\u00a0: attendez la fin ou arrêtez-le, puis réessayez.",
    "An update of Velmo is being installed: wait until it ends.":
      "Une mise à jour de Velmo est en cours d’installation\u00a0: attendez la fin.",
    "Velmo is being installed: wait until it ends, then try again.":
      "Velmo est en cours d’installation\u00a0: attendez la fin, puis réessayez.",
    "The game files are being checked: wait until the check ends, or cancel it in PC Setup.":
      "Les fichiers du jeu sont en cours de vérification\u00a0: attendez la fin de la vérification, ou annulez-la dans Mon PC.",
    "The game is being started: wait a moment, then try again.":
      "Le jeu est en train de démarrer\u00a0: patientez un instant, puis réessayez.",
    "The shader cache is being cleared: wait until it ends, then try again.":
      "Le cache des shaders est en cours de suppression\u00a0: attendez la fin, puis réessayez.",
    "Another operation is in progress: wait until it ends, then try again.":
      "Une autre opération est en cours\u00a0: attendez la fin, puis réessayez.",
    "PowerShell could not be started: NVIDIA's shader heap was not raised.":
      "PowerShell n’a pas pu être lancé\u00a0: le tas de shaders NVIDIA n’a pas été augmenté.",
    "PowerShell could not be started: the change was not made.":
      "PowerShell n’a pas pu être lancé\u00a0: la modification n’a pas été faite.",
    "reg.exe could not be started: the GPU preference was not set.":
      "reg.exe n’a pas pu être lancé\u00a0: la préférence GPU n’a pas été définie.",
    "The folder Velmo installs into could not be found on this PC.":
      "Le dossier d’installation de Velmo est introuvable sur ce PC.",
    "The folder Velmo runs from could not be found.":
      "Le dossier d’où Velmo s’exécute est introuvable.",
    "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.":
      "Cette copie de Velmo garde ses réglages à côté d’elle (launcher-config.json)\u00a0: elle reste où elle est.",
    "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.":
      "Velmo ne se copie que sous le nom velmo-launcher.exe\u00a0: donnez ce nom au fichier, puis réessayez.",
    "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.":
      "Velmo s’exécute depuis un dossier temporaire\u00a0: extrayez tout le zip dans un dossier à part, puis lancez Velmo depuis celui-ci.",
    "Stop the current TAVERIN operation before installing runtimes":
      "Arrêtez l’opération TAVERIN en cours avant d’installer des runtimes",
    "The TAVERIN executable needs a parent directory":
      "L’exécutable TAVERIN doit se trouver dans un dossier",
    "Unknown runtime package":
      "Paquet de runtime inconnu",
    "Choose at least one runtime file":
      "Choisissez au moins un fichier de runtime",
    "Missing file name":
      "Nom de fichier manquant",
    "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)":
      "DLSS 5 Neural Rendering, version de compatibilité (non signée, tierce, expérimentale, RTX 20/30/40)",
    "This build cannot check every game file yet: its list of the game's files lacks sizes or SHA-256 digests, and the check needs a list made from the game package.":
      "Cette version ne peut pas encore vérifier tous les fichiers du jeu\u00a0: sa liste des fichiers du jeu n’a pas leurs tailles ou leurs empreintes SHA-256, et la vérification a besoin d’une liste établie à partir du paquet du jeu.",
    "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 cards. Experimental. The game loads it itself, from its own folder, only if its SHA-256 is the one pinned here. Taken from a third-party release (745 MB download; the archive is deleted) and not redistributed by the launcher. Downloaded only on request.":
      "Une version de compatibilité (310.9.16) de nvngx_dlssnr.dll non signée par NVIDIA, réalisée par des tiers, pour le DLSS 5 (Neural Rendering) sur les cartes GeForce RTX 20, 30 et 40. Expérimental. Le jeu la charge lui-même, depuis son propre dossier, uniquement si son SHA-256 est celui enregistré ici. Issue d’une publication tierce (745 Mo à télécharger\u00a0; l’archive est ensuite supprimée) et non redistribuée par le lanceur. Téléchargée uniquement sur demande.",
    "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY asks to raise it.":
      "À 512 Mio, la valeur du pilote\u00a0: le jeu le remplit et le périphérique est perdu (0x887A0005). JOUER propose de l’augmenter.",
    "Choose the game folder in Settings → Game & Paths first.":
      "Choisissez d’abord le dossier du jeu dans Paramètres → Jeu et chemins.",
    "Could not be read.":
      "Lecture impossible.",
    "DLSS upscaling and frame generation for GeForce RTX.":
      "Mise à l’échelle et génération d’images DLSS pour les GeForce RTX.",
    "Every file of the package is there with its size.":
      "Tous les fichiers du paquet sont là, avec leur taille.",
    "FSR upscaling and universal 2× frame generation for any Direct3D 12 GPU.":
      "Mise à l’échelle FSR et génération d’images 2× universelle pour tout GPU Direct3D 12.",
    "High performance":
      "Hautes performances",
    "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's release: 2× on NVIDIA and AMD, up to 4× on Intel Arc. Downloaded only when XeFG is the frame generator; under Intel's licence (LICENSE.txt).":
      "Génération d’images Intel XeSS avec XeLL (libxess_fg.dll, libxell.dll), issue de la publication d’Intel\u00a0: 2× sur NVIDIA et AMD, jusqu’à 4× sur Intel Arc. Téléchargée uniquement quand XeFG est le générateur d’images\u00a0; sous licence Intel (LICENSE.txt).",
    "Microsoft’s Direct3D 12 runtime.":
      "L’environnement d’exécution Direct3D 12 de Microsoft.",
    "NVIDIA":
      "NVIDIA",
    "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not redistributed by the launcher. Downloaded only on request.":
      "Le nvngx_dlssnr.dll de NVIDIA pour le DLSS 5 (Neural Rendering) sur GeForce RTX 50, tiré de la publication RTX Remix 1.6.1 de NVIDIA (557 Mo à télécharger, 254 Mo conservés) et non redistribué par le lanceur. Téléchargé uniquement sur demande.",
    "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 and NVIDIA signature are checked. Downloaded only on request.":
      "Le nvngx_latewarp.dll de NVIDIA, utilisé uniquement par Frame Warp (désactivé par défaut, F1 > Frames). Téléchargé depuis un dépôt tiers, ni chez NVIDIA ni chez Velmo\u00a0; son SHA-256 et sa signature NVIDIA sont vérifiés. Téléchargé uniquement sur demande.",
    "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG Unlocker too.":
      "NVIDIA Streamline\u00a0: affiche les images générées par le DLSS à intervalles réguliers, avec Reflex. C’est ce que le jeu utilise de lui-même pour la génération d’images DLSS sur RTX 40/50\u00a0; les RTX 20/30 ont aussi besoin du MFG Unlocker.",
    "None running":
      "Aucun en cours",
    "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added to Steam) and the controller's own remap app (e.g. SCUF).":
      "Aucun en cours. Si les boutons semblent toujours inversés, désactivez Steam Input pour Velmo (s’il est ajouté à Steam) et l’application de remappage de la manette (par ex. SCUF).",
    "Not checked: TAVERIN_SKIP_FILE_CHECK is set.":
      "Non vérifié\u00a0: TAVERIN_SKIP_FILE_CHECK est défini.",
    "Off":
      "Désactivé",
    "On":
      "Activé",
    "On or Windows default":
      "Activé ou valeur par défaut de Windows",
    "On.":
      "Activé.",
    "Raised":
      "Augmenté",
    "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).":
      "Augmenté pour taverin.exe (plus de réinitialisations du périphérique 0x887A0005 dues à un tas plein).",
    "Set to High performance.":
      "Réglé sur Hautes performances.",
    "System managed":
      "Géré par le système",
    "System managed or {gb} GB":
      "Géré par le système ou {gb}\u00a0Go",
    "System managed: Windows grows it when the game needs more memory.":
      "Géré par le système\u00a0: Windows l’agrandit quand le jeu a besoin de plus de mémoire.",
    "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, or 0xC0000409 crashes).":
      "Ce PC a plus d’un GPU. Windows peut lancer le jeu sur le GPU intégré (très lent, ou plantages 0xC0000409).",
    "Turned off. The game needs one: crashes are likely.":
      "Désactivé. Le jeu en a besoin\u00a0: des plantages sont probables.",
    "Turned off: DLSS Frame Generation may not start.":
      "Désactivé\u00a0: la génération d’images DLSS risque de ne pas démarrer.",
    "Unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30 series (quennard/MFG-Unlocker).":
      "Débloque la génération d’images DLSS native de Streamline (2×–4×) sur les GeForce RTX des séries 20/30 (quennard/MFG-Unlocker).",
    "Up to {gb} GB":
      "Jusqu’à {gb}\u00a0Go",
    "Window and controller support.":
      "Prise en charge de la fenêtre et des manettes.",
    "Windows chooses":
      "Windows choisit",
    "Windows default":
      "Valeur par défaut de Windows",
    "Windows default.":
      "Valeur par défaut de Windows.",
    "{all} files with their sizes":
      "{all} fichiers avec leur taille",
    "{console} · textures {texture}":
      "{console} · textures {texture}",
    "{found} of {all} files":
      "{found} fichiers sur {all}",
    "{free} GB free":
      "{free}\u00a0Go libres",
    "{gb} GB":
      "{gb}\u00a0Go",
    "{gpu} · {gb} GB":
      "{gpu} · {gb}\u00a0Go",
    "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us":
      "{gpu} · {gb}\u00a0Go · La prise en charge d’AMD est expérimentale\u00a0: le jeu peut démarrer, et vos journaux nous aident",
    "{mb} MiB":
      "{mb}\u00a0Mio",
    "{mb} MiB (driver default)":
      "{mb}\u00a0Mio (valeur du pilote)",
    "{ram} GB RAM":
      "{ram}\u00a0Go de RAM",
    "{ram} GB RAM · {free} GB free":
      "{ram}\u00a0Go de RAM · {free}\u00a0Go libres",
    "{version} or newer":
      "{version} ou plus récent",
    "Your Zerath VI folder is not set. Choose it in Settings → Game & Paths: the folder that contains game_scarlett_master.exe.":
      "Le dossier de Zerath VI n’est pas défini. Choisissez-le dans Paramètres → Jeu et chemins\u00a0: c’est le dossier qui contient game_scarlett_master.exe.",
    "taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.":
      "taverin.exe (le cœur de Velmo) n’est pas défini. Choisissez-le dans Paramètres → Jeu et chemins.",
    "The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.":
      "Le dossier de données (sauvegardes et paramètres) n’est pas défini. Choisissez-le dans Paramètres → Jeu et chemins.",
    "The shader cache folder is not set. Choose it in Settings → Game & Paths.":
      "Le dossier du cache de shaders n’est pas défini. Choisissez-le dans Paramètres → Jeu et chemins.",
    "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.":
      "Planification GPU à accélération matérielle activée. Redémarrez Windows pour l’appliquer.",
    "taverin.exe now runs on the High performance GPU.":
      "taverin.exe utilise désormais le GPU hautes performances.",
    "Pagefile set to System Managed. Restart Windows to apply it.":
      "Fichier d’échange géré par le système. Redémarrez Windows pour l’appliquer.",
    "The change was not made (administrator approval canceled or failed).":
      "Rien n’a été changé (autorisation d’administrateur refusée ou échouée).",
    "Windows refused the GPU preference.":
      "Windows a refusé la préférence de GPU.",
    "NVIDIA's shader heap was not raised (administrator approval declined or failed).":
      "Le tas de shaders NVIDIA n’a pas été augmenté (autorisation d’administrateur refusée ou échouée).",
  },
  de: {
    "This build has no release source set, so it cannot check for or download launcher updates.":
      "In diesem Build ist keine Release-Quelle festgelegt, daher kann er nicht nach Launcher-Updates suchen oder sie herunterladen.",
    "This build has no pinned digest for nevrel-v0.7.2-win-x64":
      "In diesem Build ist keine Prüfsumme für nevrel-v0.7.2-win-x64 hinterlegt",
    "This build has no download address for nevrel-v0.7.2-win-x64":
      "In diesem Build ist keine Downloadadresse für nevrel-v0.7.2-win-x64 hinterlegt",
    "A mod is being installed or removed: wait until it ends, then try again.":
      "Ein Mod wird gerade installiert oder entfernt: Warten Sie, bis das abgeschlossen ist, und versuchen Sie es dann erneut.",
    "A runtime is being installed or removed: wait until it ends, then try again.":
      "Eine Runtime wird gerade installiert oder entfernt: Warten Sie, bis das abgeschlossen ist, und versuchen Sie es dann erneut.",
    "A benchmark is running: wait until it ends or stop it, then try again.":
      "Ein Benchmark läuft: Warten Sie, bis er endet, oder stoppen Sie ihn, und versuchen Sie es dann erneut.",
    "An update of Velmo is being installed: wait until it ends.":
      "Ein Update von Velmo wird gerade installiert: Warten Sie, bis es abgeschlossen ist.",
    "Velmo is being installed: wait until it ends, then try again.":
      "Velmo wird gerade installiert: Warten Sie, bis das abgeschlossen ist, und versuchen Sie es dann erneut.",
    "The game files are being checked: wait until the check ends, or cancel it in PC Setup.":
      "Die Spieldateien werden gerade geprüft: Warten Sie, bis die Prüfung endet, oder brechen Sie sie in PC-Setup ab.",
    "The game is being started: wait a moment, then try again.":
      "Das Spiel wird gerade gestartet: Warten Sie einen Moment und versuchen Sie es dann erneut.",
    "The shader cache is being cleared: wait until it ends, then try again.":
      "Der Shader-Cache wird gerade geleert: Warten Sie, bis das abgeschlossen ist, und versuchen Sie es dann erneut.",
    "Another operation is in progress: wait until it ends, then try again.":
      "Ein anderer Vorgang läuft: Warten Sie, bis er endet, und versuchen Sie es dann erneut.",
    "PowerShell could not be started: NVIDIA's shader heap was not raised.":
      "PowerShell konnte nicht gestartet werden: NVIDIAs Shader-Heap wurde nicht erhöht.",
    "PowerShell could not be started: the change was not made.":
      "PowerShell konnte nicht gestartet werden: Die Änderung wurde nicht vorgenommen.",
    "reg.exe could not be started: the GPU preference was not set.":
      "reg.exe konnte nicht gestartet werden: Die GPU-Einstellung wurde nicht gesetzt.",
    "The folder Velmo installs into could not be found on this PC.":
      "Der Ordner, in den Velmo installiert wird, wurde auf diesem PC nicht gefunden.",
    "The folder Velmo runs from could not be found.":
      "Der Ordner, aus dem Velmo läuft, wurde nicht gefunden.",
    "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.":
      "Diese Kopie von Velmo hat ihre Einstellungen neben sich (launcher-config.json) und bleibt daher, wo sie ist.",
    "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.":
      "Velmo kopiert sich nur als velmo-launcher.exe: Geben Sie der Datei diesen Namen und versuchen Sie es dann erneut.",
    "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.":
      "Velmo läuft aus einem temporären Ordner: Entpacken Sie das ganze ZIP in einen eigenen Ordner und starten Sie Velmo von dort.",
    "Stop the current TAVERIN operation before installing runtimes":
      "Beenden Sie den laufenden TAVERIN-Vorgang, bevor Sie Runtimes installieren",
    "The TAVERIN executable needs a parent directory":
      "Die TAVERIN-Programmdatei muss in einem Ordner liegen",
    "Unknown runtime package":
      "Unbekanntes Runtime-Paket",
    "Choose at least one runtime file":
      "Wählen Sie mindestens eine Runtime-Datei",
    "Missing file name":
      "Dateiname fehlt",
    "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)":
      "DLSS 5 Neural Rendering, Kompatibilitäts-Build (unsigniert, von Dritten, experimentell, RTX 20/30/40)",
    "This build cannot check every game file yet: its list of the game's files lacks sizes or SHA-256 digests, and the check needs a list made from the game package.":
      "Diese Version kann noch nicht alle Spieldateien prüfen: Ihrer Liste der Spieldateien fehlen Größen oder SHA-256-Prüfsummen, und die Prüfung braucht eine Liste, die aus dem Spielpaket erstellt wurde.",
    "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 cards. Experimental. The game loads it itself, from its own folder, only if its SHA-256 is the one pinned here. Taken from a third-party release (745 MB download; the archive is deleted) and not redistributed by the launcher. Downloaded only on request.":
      "Ein Kompatibilitäts-Build (310.9.16) von nvngx_dlssnr.dll, nicht von NVIDIA signiert und von Dritten erstellt, für DLSS 5 (Neural Rendering) auf Karten der GeForce RTX 20, 30 und 40. Experimentell. Das Spiel lädt ihn selbst aus seinem eigenen Ordner, aber nur, wenn sein SHA-256 dem hier hinterlegten entspricht. Stammt aus einem Release von Dritten (745 MB Download; das Archiv wird danach gelöscht) und wird vom Launcher nicht weitergegeben. Wird nur auf Anfrage heruntergeladen.",
    "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY asks to raise it.":
      "Auf den 512 MiB des Treibers: Das Spiel füllt ihn, und das Gerät geht verloren (0x887A0005). SPIELEN bietet an, ihn zu erhöhen.",
    "Choose the game folder in Settings → Game & Paths first.":
      "Wähle zuerst den Spielordner unter Einstellungen → Spiel & Pfade.",
    "Could not be read.":
      "Konnte nicht gelesen werden.",
    "DLSS upscaling and frame generation for GeForce RTX.":
      "DLSS-Upscaling und Frame Generation für GeForce RTX.",
    "Every file of the package is there with its size.":
      "Alle Dateien des Pakets sind mit ihrer Größe vorhanden.",
    "FSR upscaling and universal 2× frame generation for any Direct3D 12 GPU.":
      "FSR-Upscaling und universelle 2×-Frame-Generation für jede Direct3D-12-GPU.",
    "High performance":
      "Hohe Leistung",
    "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's release: 2× on NVIDIA and AMD, up to 4× on Intel Arc. Downloaded only when XeFG is the frame generator; under Intel's licence (LICENSE.txt).":
      "Intel-XeSS-Frame-Generation mit XeLL (libxess_fg.dll, libxell.dll) aus Intels Release: 2× auf NVIDIA und AMD, bis zu 4× auf Intel Arc. Wird nur heruntergeladen, wenn XeFG der Frame-Generator ist; unter Intels Lizenz (LICENSE.txt).",
    "Microsoft’s Direct3D 12 runtime.":
      "Die Direct3D-12-Laufzeit von Microsoft.",
    "NVIDIA":
      "NVIDIA",
    "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not redistributed by the launcher. Downloaded only on request.":
      "NVIDIAs nvngx_dlssnr.dll für DLSS 5 (Neural Rendering) auf GeForce RTX 50, aus NVIDIAs Release RTX Remix 1.6.1 (557 MB Download, 254 MB bleiben) und vom Launcher nicht weitergegeben. Wird nur auf Anfrage heruntergeladen.",
    "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 and NVIDIA signature are checked. Downloaded only on request.":
      "NVIDIAs nvngx_latewarp.dll, nur von Frame Warp genutzt (standardmäßig aus, F1 > Frames). Wird aus einem Repository Dritter geladen, nicht von NVIDIA oder Velmo; sein SHA-256 und seine NVIDIA-Signatur werden geprüft. Wird nur auf Anfrage heruntergeladen.",
    "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG Unlocker too.":
      "NVIDIA Streamline: zeigt die von DLSS erzeugten Frames gleichmäßig an, mit Reflex. Das nutzt das Spiel von sich aus für DLSS Frame Generation auf RTX 40/50; RTX 20/30 brauchen zusätzlich den MFG Unlocker.",
    "None running":
      "Keines aktiv",
    "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added to Steam) and the controller's own remap app (e.g. SCUF).":
      "Keines aktiv. Wenn die Tasten immer noch vertauscht wirken, schalte Steam Input für Velmo aus (falls zu Steam hinzugefügt) und ebenso die Belegungs-App des Controllers (z.\u00a0B. SCUF).",
    "Not checked: TAVERIN_SKIP_FILE_CHECK is set.":
      "Nicht geprüft: TAVERIN_SKIP_FILE_CHECK ist gesetzt.",
    "Off":
      "Aus",
    "On":
      "An",
    "On or Windows default":
      "An oder Windows-Standard",
    "On.":
      "An.",
    "Raised":
      "Erhöht",
    "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).":
      "Für taverin.exe erhöht (keine Geräte-Resets 0x887A0005 mehr durch einen vollen Heap).",
    "Set to High performance.":
      "Auf Hohe Leistung gesetzt.",
    "System managed":
      "Vom System verwaltet",
    "System managed or {gb} GB":
      "Vom System verwaltet oder {gb} GB",
    "System managed: Windows grows it when the game needs more memory.":
      "Vom System verwaltet: Windows vergrößert sie, wenn das Spiel mehr Speicher braucht.",
    "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, or 0xC0000409 crashes).":
      "Dieser PC hat mehr als eine GPU. Windows startet das Spiel womöglich auf der integrierten (sehr langsam oder Abstürze mit 0xC0000409).",
    "Turned off. The game needs one: crashes are likely.":
      "Ausgeschaltet. Das Spiel braucht eine: Abstürze sind wahrscheinlich.",
    "Turned off: DLSS Frame Generation may not start.":
      "Ausgeschaltet: DLSS Frame Generation startet möglicherweise nicht.",
    "Unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30 series (quennard/MFG-Unlocker).":
      "Schaltet die native Streamline-DLSS-Frame-Generation (2×–4×) auf GeForce RTX der Serien 20/30 frei (quennard/MFG-Unlocker).",
    "Up to {gb} GB":
      "Bis zu {gb} GB",
    "Window and controller support.":
      "Unterstützung für Fenster und Controller.",
    "Windows chooses":
      "Windows entscheidet",
    "Windows default":
      "Windows-Standard",
    "Windows default.":
      "Windows-Standard.",
    "{all} files with their sizes":
      "{all} Dateien mit ihrer Größe",
    "{console} · textures {texture}":
      "{console} · Texturen {texture}",
    "{found} of {all} files":
      "{found} von {all} Dateien",
    "{free} GB free":
      "{free} GB frei",
    "{gb} GB":
      "{gb} GB",
    "{gpu} · {gb} GB":
      "{gpu} · {gb} GB",
    "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us":
      "{gpu} · {gb} GB · Die AMD-Unterstützung ist experimentell: Das Spiel kann starten, und deine Logs helfen uns",
    "{mb} MiB":
      "{mb} MiB",
    "{mb} MiB (driver default)":
      "{mb} MiB (Treiberstandard)",
    "{ram} GB RAM":
      "{ram} GB RAM",
    "{ram} GB RAM · {free} GB free":
      "{ram} GB RAM · {free} GB frei",
    "{version} or newer":
      "{version} oder neuer",
    "Your Zerath VI folder is not set. Choose it in Settings → Game & Paths: the folder that contains game_scarlett_master.exe.":
      "Dein Zerath-VI-Ordner ist nicht festgelegt. Wähle ihn unter Einstellungen → Spiel & Pfade: den Ordner, der game_scarlett_master.exe enthält.",
    "taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.":
      "taverin.exe (der Velmo-Kern) ist nicht festgelegt. Wähle ihn unter Einstellungen → Spiel & Pfade.",
    "The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.":
      "Der Datenordner (Spielstände und Einstellungen) ist nicht festgelegt. Wähle ihn unter Einstellungen → Spiel & Pfade.",
    "The shader cache folder is not set. Choose it in Settings → Game & Paths.":
      "Der Shader-Cache-Ordner ist nicht festgelegt. Wähle ihn unter Einstellungen → Spiel & Pfade.",
    "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.":
      "Hardwarebeschleunigte GPU-Planung eingeschaltet. Starte Windows neu, damit sie wirkt.",
    "taverin.exe now runs on the High performance GPU.":
      "taverin.exe läuft jetzt auf der Hochleistungs-GPU.",
    "Pagefile set to System Managed. Restart Windows to apply it.":
      "Auslagerungsdatei wird vom System verwaltet. Starte Windows neu, damit es wirkt.",
    "The change was not made (administrator approval canceled or failed).":
      "Die Änderung wurde nicht vorgenommen (Administratorfreigabe abgelehnt oder fehlgeschlagen).",
    "Windows refused the GPU preference.":
      "Windows hat die GPU-Einstellung abgelehnt.",
    "NVIDIA's shader heap was not raised (administrator approval declined or failed).":
      "NVIDIAs Shader-Heap wurde nicht erhöht (Administratorfreigabe abgelehnt oder fehlgeschlagen).",
  },
  es: {
    "This build has no release source set, so it cannot check for or download launcher updates.":
      "Esta versión no tiene una fuente de publicaciones definida, así que no puede buscar ni descargar actualizaciones del lanzador.",
    "This build has no pinned digest for nevrel-v0.7.2-win-x64":
      "Esta versión no tiene una huella fijada para nevrel-v0.7.2-win-x64",
    "This build has no download address for nevrel-v0.7.2-win-x64":
      "Esta versión no tiene una dirección de descarga para nevrel-v0.7.2-win-x64",
    "A mod is being installed or removed: wait until it ends, then try again.":
      "Se está instalando o quitando un mod: espera a que termine y vuelve a intentarlo.",
    "A runtime is being installed or removed: wait until it ends, then try again.":
      "Se está instalando o quitando un runtime: espera a que termine y vuelve a intentarlo.",
    "A benchmark is running: wait until it ends or stop it, then try again.":
      "Hay un benchmark en curso: espera a que termine o detenlo, y vuelve a intentarlo.",
    "An update of Velmo is being installed: wait until it ends.":
      "Se está instalando una actualización de Velmo: espera a que termine.",
    "Velmo is being installed: wait until it ends, then try again.":
      "Se está instalando Velmo: espera a que termine y vuelve a intentarlo.",
    "The game files are being checked: wait until the check ends, or cancel it in PC Setup.":
      "Se están comprobando los archivos del juego: espera a que termine la comprobación o cancélala en Tu PC.",
    "The game is being started: wait a moment, then try again.":
      "El juego se está iniciando: espera un momento y vuelve a intentarlo.",
    "The shader cache is being cleared: wait until it ends, then try again.":
      "Se está vaciando la caché de shaders: espera a que termine y vuelve a intentarlo.",
    "Another operation is in progress: wait until it ends, then try again.":
      "Hay otra operación en curso: espera a que termine y vuelve a intentarlo.",
    "PowerShell could not be started: NVIDIA's shader heap was not raised.":
      "No se pudo iniciar PowerShell: no se aumentó el montón de sombreadores de NVIDIA.",
    "PowerShell could not be started: the change was not made.":
      "No se pudo iniciar PowerShell: el cambio no se hizo.",
    "reg.exe could not be started: the GPU preference was not set.":
      "No se pudo iniciar reg.exe: la preferencia de GPU no se estableció.",
    "The folder Velmo installs into could not be found on this PC.":
      "No se encontró en este PC la carpeta donde se instala Velmo.",
    "The folder Velmo runs from could not be found.":
      "No se encontró la carpeta desde la que se ejecuta Velmo.",
    "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.":
      "Esta copia de Velmo guarda sus ajustes a su lado (launcher-config.json), así que se queda donde está.",
    "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.":
      "Velmo solo se copia como velmo-launcher.exe: pon ese nombre al archivo y vuelve a intentarlo.",
    "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.":
      "Velmo se ejecuta desde una carpeta temporal: extrae todo el zip en una carpeta propia y abre Velmo desde allí.",
    "Stop the current TAVERIN operation before installing runtimes":
      "Detén la operación de TAVERIN en curso antes de instalar runtimes",
    "The TAVERIN executable needs a parent directory":
      "El ejecutable de TAVERIN debe estar dentro de una carpeta",
    "Unknown runtime package":
      "Paquete de runtime desconocido",
    "Choose at least one runtime file":
      "Elige al menos un archivo de runtime",
    "Missing file name":
      "Falta el nombre del archivo",
    "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)":
      "DLSS 5 Neural Rendering, versión de compatibilidad (sin firmar, de terceros, experimental, RTX 20/30/40)",
    "This build cannot check every game file yet: its list of the game's files lacks sizes or SHA-256 digests, and the check needs a list made from the game package.":
      "Esta versión aún no puede comprobar todos los archivos del juego: a su lista de archivos del juego le faltan tamaños o huellas SHA-256, y la comprobación necesita una lista hecha a partir del paquete del juego.",
    "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 cards. Experimental. The game loads it itself, from its own folder, only if its SHA-256 is the one pinned here. Taken from a third-party release (745 MB download; the archive is deleted) and not redistributed by the launcher. Downloaded only on request.":
      "Una compilación de compatibilidad (310.9.16) de nvngx_dlssnr.dll sin firma de NVIDIA, hecha por terceros, para DLSS 5 (Neural Rendering) en tarjetas GeForce RTX 20, 30 y 40. Experimental. El juego la carga por sí mismo, desde su propia carpeta, solo si su SHA-256 coincide con el fijado aquí. Procede de una publicación de terceros (745 MB de descarga; después se borra el archivo comprimido) y el launcher no la redistribuye. Solo se descarga si la pides.",
    "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY asks to raise it.":
      "En los 512 MiB del controlador: el juego lo llena y se pierde el dispositivo (0x887A0005). JUGAR te ofrece aumentarlo.",
    "Choose the game folder in Settings → Game & Paths first.":
      "Primero elige la carpeta del juego en Ajustes → Juego y rutas.",
    "Could not be read.":
      "No se pudo leer.",
    "DLSS upscaling and frame generation for GeForce RTX.":
      "Escalado y generación de fotogramas DLSS para GeForce RTX.",
    "Every file of the package is there with its size.":
      "Están todos los archivos del paquete con su tamaño.",
    "FSR upscaling and universal 2× frame generation for any Direct3D 12 GPU.":
      "Escalado FSR y generación de fotogramas 2× universal para cualquier GPU con Direct3D 12.",
    "High performance":
      "Alto rendimiento",
    "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's release: 2× on NVIDIA and AMD, up to 4× on Intel Arc. Downloaded only when XeFG is the frame generator; under Intel's licence (LICENSE.txt).":
      "Generación de fotogramas Intel XeSS con XeLL (libxess_fg.dll, libxell.dll), de la publicación de Intel: 2× en NVIDIA y AMD, hasta 4× en Intel Arc. Solo se descarga cuando XeFG es el generador de fotogramas; bajo la licencia de Intel (LICENSE.txt).",
    "Microsoft’s Direct3D 12 runtime.":
      "El entorno de ejecución Direct3D 12 de Microsoft.",
    "NVIDIA":
      "NVIDIA",
    "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not redistributed by the launcher. Downloaded only on request.":
      "El nvngx_dlssnr.dll de NVIDIA para DLSS 5 (Neural Rendering) en GeForce RTX 50, tomado de la publicación RTX Remix 1.6.1 de NVIDIA (557 MB de descarga, se conservan 254 MB); el launcher no lo redistribuye. Solo se descarga si lo pides.",
    "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 and NVIDIA signature are checked. Downloaded only on request.":
      "El nvngx_latewarp.dll de NVIDIA, que solo usa Frame Warp (desactivado por defecto, F1 > Frames). Se descarga de un repositorio de terceros, no de NVIDIA ni de Velmo; se comprueban su SHA-256 y su firma de NVIDIA. Solo se descarga si lo pides.",
    "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG Unlocker too.":
      "NVIDIA Streamline: muestra de forma regular los fotogramas generados por DLSS, con Reflex. Es lo que el juego usa por sí mismo para la generación de fotogramas DLSS en RTX 40/50; las RTX 20/30 necesitan también el MFG Unlocker.",
    "None running":
      "Ninguno en ejecución",
    "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added to Steam) and the controller's own remap app (e.g. SCUF).":
      "Ninguno en ejecución. Si los botones siguen pareciendo intercambiados, desactiva Steam Input para Velmo (si lo añadiste a Steam) y la aplicación de reasignación del propio mando (p.\u00a0ej., SCUF).",
    "Not checked: TAVERIN_SKIP_FILE_CHECK is set.":
      "Sin comprobar: TAVERIN_SKIP_FILE_CHECK está definida.",
    "Off":
      "Desactivado",
    "On":
      "Activado",
    "On or Windows default":
      "Activado o predeterminado de Windows",
    "On.":
      "Activado.",
    "Raised":
      "Aumentado",
    "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).":
      "Aumentado para taverin.exe (sin reinicios del dispositivo 0x887A0005 por un heap lleno).",
    "Set to High performance.":
      "Configurado en Alto rendimiento.",
    "System managed":
      "Administrado por el sistema",
    "System managed or {gb} GB":
      "Administrado por el sistema o {gb} GB",
    "System managed: Windows grows it when the game needs more memory.":
      "Administrado por el sistema: Windows lo amplía cuando el juego necesita más memoria.",
    "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, or 0xC0000409 crashes).":
      "Este PC tiene más de una GPU. Windows podría ejecutar el juego en la integrada (muy lento, o cierres con 0xC0000409).",
    "Turned off. The game needs one: crashes are likely.":
      "Desactivado. El juego necesita uno: es probable que se cierre.",
    "Turned off: DLSS Frame Generation may not start.":
      "Desactivado: puede que la generación de fotogramas DLSS no se inicie.",
    "Unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30 series (quennard/MFG-Unlocker).":
      "Desbloquea la generación de fotogramas DLSS nativa de Streamline (2×–4×) en las GeForce RTX de las series 20/30 (quennard/MFG-Unlocker).",
    "Up to {gb} GB":
      "Hasta {gb} GB",
    "Window and controller support.":
      "Compatibilidad con ventana y mandos.",
    "Windows chooses":
      "Windows decide",
    "Windows default":
      "Predeterminado de Windows",
    "Windows default.":
      "Predeterminado de Windows.",
    "{all} files with their sizes":
      "{all} archivos con su tamaño",
    "{console} · textures {texture}":
      "{console} · texturas {texture}",
    "{found} of {all} files":
      "{found} de {all} archivos",
    "{free} GB free":
      "{free} GB libres",
    "{gb} GB":
      "{gb} GB",
    "{gpu} · {gb} GB":
      "{gpu} · {gb} GB",
    "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us":
      "{gpu} · {gb} GB · La compatibilidad con AMD es experimental: el juego puede iniciarse y tus registros nos ayudan",
    "{mb} MiB":
      "{mb} MiB",
    "{mb} MiB (driver default)":
      "{mb} MiB (predeterminado del controlador)",
    "{ram} GB RAM":
      "{ram} GB de RAM",
    "{ram} GB RAM · {free} GB free":
      "{ram} GB de RAM · {free} GB libres",
    "{version} or newer":
      "{version} o posterior",
    "Your Zerath VI folder is not set. Choose it in Settings → Game & Paths: the folder that contains game_scarlett_master.exe.":
      "No has elegido la carpeta de Zerath VI. Elígela en Ajustes → Juego y rutas: la carpeta que contiene game_scarlett_master.exe.",
    "taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.":
      "No has elegido taverin.exe (el núcleo de Velmo). Elígelo en Ajustes → Juego y rutas.",
    "The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.":
      "No has elegido la carpeta de datos (partidas guardadas y ajustes). Elígela en Ajustes → Juego y rutas.",
    "The shader cache folder is not set. Choose it in Settings → Game & Paths.":
      "No has elegido la carpeta de la caché de shaders. Elígela en Ajustes → Juego y rutas.",
    "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.":
      "Programación de GPU acelerada por hardware activada. Reinicia Windows para aplicarla.",
    "taverin.exe now runs on the High performance GPU.":
      "taverin.exe ahora usa la GPU de alto rendimiento.",
    "Pagefile set to System Managed. Restart Windows to apply it.":
      "Archivo de paginación administrado por el sistema. Reinicia Windows para aplicarlo.",
    "The change was not made (administrator approval canceled or failed).":
      "No se hizo el cambio (permiso de administrador cancelado o fallido).",
    "Windows refused the GPU preference.":
      "Windows rechazó la preferencia de GPU.",
    "NVIDIA's shader heap was not raised (administrator approval declined or failed).":
      "No se aumentó el montón de sombreadores de NVIDIA (permiso de administrador rechazado o fallido).",
  },
  pt: {
    "This build has no release source set, so it cannot check for or download launcher updates.":
      "Esta versão não tem uma fonte de lançamentos definida, por isso não pode procurar nem baixar atualizações do launcher.",
    "This build has no pinned digest for nevrel-v0.7.2-win-x64":
      "Esta versão não tem uma impressão digital fixada para nevrel-v0.7.2-win-x64",
    "This build has no download address for nevrel-v0.7.2-win-x64":
      "Esta versão não tem um endereço de download para nevrel-v0.7.2-win-x64",
    "A mod is being installed or removed: wait until it ends, then try again.":
      "Um mod está sendo instalado ou removido: aguarde até terminar e tente de novo.",
    "A runtime is being installed or removed: wait until it ends, then try again.":
      "Um runtime está sendo instalado ou removido: aguarde até terminar e tente de novo.",
    "A benchmark is running: wait until it ends or stop it, then try again.":
      "Um benchmark está em andamento: aguarde até terminar ou pare-o, e tente de novo.",
    "An update of Velmo is being installed: wait until it ends.":
      "Uma atualização do Velmo está sendo instalada: aguarde até terminar.",
    "Velmo is being installed: wait until it ends, then try again.":
      "O Velmo está sendo instalado: aguarde até terminar e tente de novo.",
    "The game files are being checked: wait until the check ends, or cancel it in PC Setup.":
      "Os arquivos do jogo estão sendo verificados: aguarde o fim da verificação ou cancele-a em Seu PC.",
    "The game is being started: wait a moment, then try again.":
      "O jogo está sendo iniciado: aguarde um momento e tente de novo.",
    "The shader cache is being cleared: wait until it ends, then try again.":
      "O cache de shaders está sendo limpo: aguarde até terminar e tente de novo.",
    "Another operation is in progress: wait until it ends, then try again.":
      "Outra operação está em andamento: aguarde até terminar e tente de novo.",
    "PowerShell could not be started: NVIDIA's shader heap was not raised.":
      "Não foi possível iniciar o PowerShell: o heap de shaders da NVIDIA não foi aumentado.",
    "PowerShell could not be started: the change was not made.":
      "Não foi possível iniciar o PowerShell: a alteração não foi feita.",
    "reg.exe could not be started: the GPU preference was not set.":
      "Não foi possível iniciar o reg.exe: a preferência de GPU não foi definida.",
    "The folder Velmo installs into could not be found on this PC.":
      "A pasta onde o Velmo é instalado não foi encontrada neste PC.",
    "The folder Velmo runs from could not be found.":
      "A pasta de onde o Velmo é executado não foi encontrada.",
    "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.":
      "Esta cópia do Velmo guarda as configurações ao lado dela (launcher-config.json), então ela fica onde está.",
    "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.":
      "O Velmo só se copia como velmo-launcher.exe: dê esse nome ao arquivo e tente de novo.",
    "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.":
      "O Velmo está sendo executado de uma pasta temporária: extraia o zip inteiro para uma pasta própria e abra o Velmo de lá.",
    "Stop the current TAVERIN operation before installing runtimes":
      "Pare a operação do TAVERIN em andamento antes de instalar runtimes",
    "The TAVERIN executable needs a parent directory":
      "O executável do TAVERIN precisa estar dentro de uma pasta",
    "Unknown runtime package":
      "Pacote de runtime desconhecido",
    "Choose at least one runtime file":
      "Escolha pelo menos um arquivo de runtime",
    "Missing file name":
      "Nome de arquivo ausente",
    "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)":
      "DLSS 5 Neural Rendering, versão de compatibilidade (não assinada, de terceiros, experimental, RTX 20/30/40)",
    "This build cannot check every game file yet: its list of the game's files lacks sizes or SHA-256 digests, and the check needs a list made from the game package.":
      "Esta versão ainda não consegue verificar todos os arquivos do jogo: a lista de arquivos do jogo dela não tem tamanhos ou resumos SHA-256, e a verificação precisa de uma lista feita a partir do pacote do jogo.",
    "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 cards. Experimental. The game loads it itself, from its own folder, only if its SHA-256 is the one pinned here. Taken from a third-party release (745 MB download; the archive is deleted) and not redistributed by the launcher. Downloaded only on request.":
      "Uma versão de compatibilidade (310.9.16) do nvngx_dlssnr.dll não assinada pela NVIDIA, feita por terceiros, para DLSS 5 (Neural Rendering) em placas GeForce RTX 20, 30 e 40. Experimental. O próprio jogo a carrega, da pasta dele, somente se o SHA-256 for o fixado aqui. Obtida de uma versão de terceiros (download de 745 MB; o arquivo compactado é excluído depois) e não redistribuída pelo launcher. Baixada apenas quando você pede.",
    "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY asks to raise it.":
      "Nos 512 MiB do driver: o jogo o enche e o dispositivo é perdido (0x887A0005). JOGAR pede para aumentá-lo.",
    "Choose the game folder in Settings → Game & Paths first.":
      "Primeiro escolha a pasta do jogo em Configurações → Jogo e caminhos.",
    "Could not be read.":
      "Não foi possível ler.",
    "DLSS upscaling and frame generation for GeForce RTX.":
      "Upscaling e geração de quadros DLSS para GeForce RTX.",
    "Every file of the package is there with its size.":
      "Todos os arquivos do pacote estão presentes com o tamanho certo.",
    "FSR upscaling and universal 2× frame generation for any Direct3D 12 GPU.":
      "Upscaling FSR e geração de quadros 2× universal para qualquer GPU com Direct3D 12.",
    "High performance":
      "Alto desempenho",
    "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's release: 2× on NVIDIA and AMD, up to 4× on Intel Arc. Downloaded only when XeFG is the frame generator; under Intel's licence (LICENSE.txt).":
      "Geração de quadros Intel XeSS com XeLL (libxess_fg.dll, libxell.dll), da versão oficial da Intel: 2× em NVIDIA e AMD, até 4× em Intel Arc. Baixada apenas quando o XeFG é o gerador de quadros; sob a licença da Intel (LICENSE.txt).",
    "Microsoft’s Direct3D 12 runtime.":
      "O runtime Direct3D 12 da Microsoft.",
    "NVIDIA":
      "NVIDIA",
    "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not redistributed by the launcher. Downloaded only on request.":
      "O nvngx_dlssnr.dll da NVIDIA para DLSS 5 (Neural Rendering) em GeForce RTX 50, obtido da versão RTX Remix 1.6.1 da NVIDIA (download de 557 MB, 254 MB mantidos) e não redistribuído pelo launcher. Baixado apenas quando você pede.",
    "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 and NVIDIA signature are checked. Downloaded only on request.":
      "O nvngx_latewarp.dll da NVIDIA, usado apenas pelo Frame Warp (desligado por padrão, F1 > Frames). Baixado de um repositório de terceiros, não da NVIDIA nem do Velmo; o SHA-256 e a assinatura da NVIDIA são verificados. Baixado apenas quando você pede.",
    "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG Unlocker too.":
      "NVIDIA Streamline: exibe de forma uniforme os quadros gerados pelo DLSS, com Reflex. É o que o jogo usa por conta própria para a geração de quadros DLSS nas RTX 40/50; as RTX 20/30 também precisam do MFG Unlocker.",
    "None running":
      "Nenhum em execução",
    "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added to Steam) and the controller's own remap app (e.g. SCUF).":
      "Nenhum em execução. Se os botões ainda parecerem trocados, desative o Steam Input para o Velmo (se ele estiver na Steam) e o app de remapeamento do próprio controle (ex.: SCUF).",
    "Not checked: TAVERIN_SKIP_FILE_CHECK is set.":
      "Não verificado: TAVERIN_SKIP_FILE_CHECK está definida.",
    "Off":
      "Desligado",
    "On":
      "Ligado",
    "On or Windows default":
      "Ligado ou padrão do Windows",
    "On.":
      "Ligado.",
    "Raised":
      "Aumentado",
    "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).":
      "Aumentado para taverin.exe (sem reinícios do dispositivo 0x887A0005 por heap cheio).",
    "Set to High performance.":
      "Definido como Alto desempenho.",
    "System managed":
      "Gerenciado pelo sistema",
    "System managed or {gb} GB":
      "Gerenciado pelo sistema ou {gb} GB",
    "System managed: Windows grows it when the game needs more memory.":
      "Gerenciado pelo sistema: o Windows o aumenta quando o jogo precisa de mais memória.",
    "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, or 0xC0000409 crashes).":
      "Este PC tem mais de uma GPU. O Windows pode rodar o jogo na integrada (muito lento, ou travamentos 0xC0000409).",
    "Turned off. The game needs one: crashes are likely.":
      "Desativado. O jogo precisa de um: travamentos são prováveis.",
    "Turned off: DLSS Frame Generation may not start.":
      "Desativado: a geração de quadros DLSS pode não iniciar.",
    "Unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30 series (quennard/MFG-Unlocker).":
      "Desbloqueia a geração de quadros DLSS nativa do Streamline (2×–4×) nas GeForce RTX das séries 20/30 (quennard/MFG-Unlocker).",
    "Up to {gb} GB":
      "Até {gb} GB",
    "Window and controller support.":
      "Suporte a janela e controles.",
    "Windows chooses":
      "O Windows escolhe",
    "Windows default":
      "Padrão do Windows",
    "Windows default.":
      "Padrão do Windows.",
    "{all} files with their sizes":
      "{all} arquivos com o tamanho certo",
    "{console} · textures {texture}":
      "{console} · texturas {texture}",
    "{found} of {all} files":
      "{found} de {all} arquivos",
    "{free} GB free":
      "{free} GB livres",
    "{gb} GB":
      "{gb} GB",
    "{gpu} · {gb} GB":
      "{gpu} · {gb} GB",
    "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us":
      "{gpu} · {gb} GB · O suporte a AMD é experimental: o jogo pode iniciar, e seus logs nos ajudam",
    "{mb} MiB":
      "{mb} MiB",
    "{mb} MiB (driver default)":
      "{mb} MiB (padrão do driver)",
    "{ram} GB RAM":
      "{ram} GB de RAM",
    "{ram} GB RAM · {free} GB free":
      "{ram} GB de RAM · {free} GB livres",
    "{version} or newer":
      "{version} ou mais recente",
    "Your Zerath VI folder is not set. Choose it in Settings → Game & Paths: the folder that contains game_scarlett_master.exe.":
      "A pasta do Zerath VI não está definida. Escolha-a em Configurações → Jogo e caminhos: a pasta que contém game_scarlett_master.exe.",
    "taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.":
      "O taverin.exe (núcleo do Velmo) não está definido. Escolha-o em Configurações → Jogo e caminhos.",
    "The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.":
      "A pasta de dados (saves e configurações) não está definida. Escolha-a em Configurações → Jogo e caminhos.",
    "The shader cache folder is not set. Choose it in Settings → Game & Paths.":
      "A pasta do cache de shaders não está definida. Escolha-a em Configurações → Jogo e caminhos.",
    "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.":
      "Agendamento de GPU acelerado por hardware ativado. Reinicie o Windows para aplicar.",
    "taverin.exe now runs on the High performance GPU.":
      "O taverin.exe agora roda na GPU de alto desempenho.",
    "Pagefile set to System Managed. Restart Windows to apply it.":
      "Arquivo de paginação gerenciado pelo sistema. Reinicie o Windows para aplicar.",
    "The change was not made (administrator approval canceled or failed).":
      "A mudança não foi feita (aprovação de administrador cancelada ou com falha).",
    "Windows refused the GPU preference.":
      "O Windows recusou a preferência de GPU.",
    "NVIDIA's shader heap was not raised (administrator approval declined or failed).":
      "O heap de shaders da NVIDIA não foi aumentado (aprovação de administrador recusada ou com falha).",
  },
  ru: {
    "This build has no release source set, so it cannot check for or download launcher updates.":
      "В этой сборке не задан источник выпусков, поэтому она не может проверять и скачивать обновления лаунчера.",
    "This build has no pinned digest for nevrel-v0.7.2-win-x64":
      "В этой сборке нет закреплённого хеша для nevrel-v0.7.2-win-x64",
    "This build has no download address for nevrel-v0.7.2-win-x64":
      "В этой сборке нет адреса загрузки для nevrel-v0.7.2-win-x64",
    "A mod is being installed or removed: wait until it ends, then try again.":
      "Идёт установка или удаление мода: дождитесь окончания и попробуйте снова.",
    "A runtime is being installed or removed: wait until it ends, then try again.":
      "Идёт установка или удаление компонента: дождитесь окончания и попробуйте снова.",
    "A benchmark is running: wait until it ends or stop it, then try again.":
      "Идёт бенчмарк: дождитесь окончания или остановите его и попробуйте снова.",
    "An update of Velmo is being installed: wait until it ends.":
      "Идёт установка обновления Velmo: дождитесь окончания.",
    "Velmo is being installed: wait until it ends, then try again.":
      "Идёт установка Velmo: дождитесь окончания и попробуйте снова.",
    "The game files are being checked: wait until the check ends, or cancel it in PC Setup.":
      "Идёт проверка файлов игры: дождитесь окончания проверки или отмените её в разделе «Настройка ПК».",
    "The game is being started: wait a moment, then try again.":
      "Игра запускается: подождите немного и попробуйте снова.",
    "The shader cache is being cleared: wait until it ends, then try again.":
      "Идёт очистка кэша шейдеров: дождитесь окончания и попробуйте снова.",
    "Another operation is in progress: wait until it ends, then try again.":
      "Выполняется другая операция: дождитесь окончания и попробуйте снова.",
    "PowerShell could not be started: NVIDIA's shader heap was not raised.":
      "Не удалось запустить PowerShell: кучу шейдеров NVIDIA увеличить не удалось.",
    "PowerShell could not be started: the change was not made.":
      "Не удалось запустить PowerShell: изменение не внесено.",
    "reg.exe could not be started: the GPU preference was not set.":
      "Не удалось запустить reg.exe: настройка GPU не задана.",
    "The folder Velmo installs into could not be found on this PC.":
      "Папка, в которую устанавливается Velmo, не найдена на этом ПК.",
    "The folder Velmo runs from could not be found.":
      "Папка, из которой запущен Velmo, не найдена.",
    "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is.":
      "Эта копия Velmo хранит настройки рядом с собой (launcher-config.json), поэтому остаётся на месте.",
    "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again.":
      "Velmo копирует себя только под именем velmo-launcher.exe: переименуйте файл и попробуйте снова.",
    "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from there.":
      "Velmo запущен из временной папки: распакуйте весь zip-архив в отдельную папку и запустите Velmo оттуда.",
    "Stop the current TAVERIN operation before installing runtimes":
      "Остановите текущую операцию TAVERIN, прежде чем устанавливать компоненты",
    "The TAVERIN executable needs a parent directory":
      "Исполняемый файл TAVERIN должен лежать в папке",
    "Unknown runtime package":
      "Неизвестный пакет компонентов",
    "Choose at least one runtime file":
      "Выберите хотя бы один файл компонента",
    "Missing file name":
      "Не указано имя файла",
    "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, RTX 20/30/40)":
      "DLSS 5 Neural Rendering, совместимая сборка (без подписи, сторонняя, экспериментальная, RTX 20/30/40)",
    "This build cannot check every game file yet: its list of the game's files lacks sizes or SHA-256 digests, and the check needs a list made from the game package.":
      "Эта сборка пока не может проверить все файлы игры: в её списке файлов игры нет размеров или хешей SHA-256, а для проверки нужен список, составленный по пакету игры.",
    "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 cards. Experimental. The game loads it itself, from its own folder, only if its SHA-256 is the one pinned here. Taken from a third-party release (745 MB download; the archive is deleted) and not redistributed by the launcher. Downloaded only on request.":
      "Совместимая сборка (310.9.16) nvngx_dlssnr.dll, не подписанная NVIDIA и сделанная сторонними разработчиками, для DLSS 5 (Neural Rendering) на видеокартах GeForce RTX 20, 30 и 40. Экспериментально. Игра загружает её сама, из своей папки, и только если её SHA-256 совпадает с закреплённым здесь. Взята из стороннего релиза (загрузка 745 МБ, архив затем удаляется) и не распространяется лаунчером. Загружается только по запросу.",
    "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY asks to raise it.":
      "На значении драйвера 512 МиБ: игра заполняет его, и устройство теряется (0x887A0005). ИГРАТЬ предложит его увеличить.",
    "Choose the game folder in Settings → Game & Paths first.":
      "Сначала выберите папку игры в разделе Настройки → Игра и пути.",
    "Could not be read.":
      "Не удалось прочитать.",
    "DLSS upscaling and frame generation for GeForce RTX.":
      "Масштабирование и генерация кадров DLSS для GeForce RTX.",
    "Every file of the package is there with its size.":
      "Все файлы пакета на месте и нужного размера.",
    "FSR upscaling and universal 2× frame generation for any Direct3D 12 GPU.":
      "Масштабирование FSR и универсальная генерация кадров 2× для любого GPU с Direct3D 12.",
    "High performance":
      "Высокая производительность",
    "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's release: 2× on NVIDIA and AMD, up to 4× on Intel Arc. Downloaded only when XeFG is the frame generator; under Intel's licence (LICENSE.txt).":
      "Генерация кадров Intel XeSS с XeLL (libxess_fg.dll, libxell.dll) из релиза Intel: 2× на NVIDIA и AMD, до 4× на Intel Arc. Загружается, только если генератор кадров — XeFG; по лицензии Intel (LICENSE.txt).",
    "Microsoft’s Direct3D 12 runtime.":
      "Среда выполнения Direct3D 12 от Microsoft.",
    "NVIDIA":
      "NVIDIA",
    "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not redistributed by the launcher. Downloaded only on request.":
      "nvngx_dlssnr.dll от NVIDIA для DLSS 5 (Neural Rendering) на GeForce RTX 50, взятый из релиза NVIDIA RTX Remix 1.6.1 (загрузка 557 МБ, остаётся 254 МБ) и не распространяемый лаунчером. Загружается только по запросу.",
    "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 and NVIDIA signature are checked. Downloaded only on request.":
      "nvngx_latewarp.dll от NVIDIA, нужен только Frame Warp (по умолчанию выключен, F1 > Frames). Загружается из стороннего репозитория, а не от NVIDIA или Velmo; его SHA-256 и подпись NVIDIA проверяются. Загружается только по запросу.",
    "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG Unlocker too.":
      "NVIDIA Streamline: равномерно показывает кадры, сгенерированные DLSS, вместе с Reflex. Именно его игра сама использует для генерации кадров DLSS на RTX 40/50; для RTX 20/30 нужен ещё MFG Unlocker.",
    "None running":
      "Ничего не запущено",
    "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added to Steam) and the controller's own remap app (e.g. SCUF).":
      "Ничего не запущено. Если кнопки всё ещё будто перепутаны, отключите Steam Input для Velmo (если он добавлен в Steam) и фирменное приложение переназначения кнопок геймпада (например, SCUF).",
    "Not checked: TAVERIN_SKIP_FILE_CHECK is set.":
      "Не проверено: задана переменная TAVERIN_SKIP_FILE_CHECK.",
    "Off":
      "Выкл.",
    "On":
      "Вкл.",
    "On or Windows default":
      "Вкл. или по умолчанию в Windows",
    "On.":
      "Включено.",
    "Raised":
      "Увеличен",
    "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).":
      "Увеличен для taverin.exe (без сбросов устройства 0x887A0005 из-за переполненной кучи).",
    "Set to High performance.":
      "Установлено: Высокая производительность.",
    "System managed":
      "По выбору системы",
    "System managed or {gb} GB":
      "По выбору системы или {gb} ГБ",
    "System managed: Windows grows it when the game needs more memory.":
      "По выбору системы: Windows увеличивает его, когда игре нужно больше памяти.",
    "This PC has more than one GPU. Windows may run the game on the integrated one (very slow, or 0xC0000409 crashes).":
      "На этом ПК больше одного GPU. Windows может запустить игру на встроенном (очень медленно или вылеты 0xC0000409).",
    "Turned off. The game needs one: crashes are likely.":
      "Отключён. Игре он нужен: вероятны вылеты.",
    "Turned off: DLSS Frame Generation may not start.":
      "Отключено: генерация кадров DLSS может не запуститься.",
    "Unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30 series (quennard/MFG-Unlocker).":
      "Открывает встроенную генерацию кадров DLSS через Streamline (2×–4×) на GeForce RTX 20/30 (quennard/MFG-Unlocker).",
    "Up to {gb} GB":
      "До {gb} ГБ",
    "Window and controller support.":
      "Поддержка окна и геймпадов.",
    "Windows chooses":
      "Выбирает Windows",
    "Windows default":
      "По умолчанию в Windows",
    "Windows default.":
      "По умолчанию в Windows.",
    "{all} files with their sizes":
      "Файлов с нужным размером: {all}",
    "{console} · textures {texture}":
      "{console} · текстуры {texture}",
    "{found} of {all} files":
      "Файлов: {found} из {all}",
    "{free} GB free":
      "Свободно {free} ГБ",
    "{gb} GB":
      "{gb} ГБ",
    "{gpu} · {gb} GB":
      "{gpu} · {gb} ГБ",
    "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us":
      "{gpu} · {gb} ГБ · Поддержка AMD экспериментальная: игра может запуститься, а ваши логи нам помогут",
    "{mb} MiB":
      "{mb} МиБ",
    "{mb} MiB (driver default)":
      "{mb} МиБ (по умолчанию в драйвере)",
    "{ram} GB RAM":
      "{ram} ГБ ОЗУ",
    "{ram} GB RAM · {free} GB free":
      "{ram} ГБ ОЗУ · свободно {free} ГБ",
    "{version} or newer":
      "{version} или новее",
    "Your Zerath VI folder is not set. Choose it in Settings → Game & Paths: the folder that contains game_scarlett_master.exe.":
      "Папка Zerath VI не указана. Выберите её в разделе Настройки → Игра и пути: это папка, в которой лежит game_scarlett_master.exe.",
    "taverin.exe (Velmo core) is not set. Choose it in Settings → Game & Paths.":
      "taverin.exe (ядро Velmo) не указан. Выберите его в разделе Настройки → Игра и пути.",
    "The data folder (saves and settings) is not set. Choose it in Settings → Game & Paths.":
      "Папка данных (сохранения и настройки) не указана. Выберите её в разделе Настройки → Игра и пути.",
    "The shader cache folder is not set. Choose it in Settings → Game & Paths.":
      "Папка кэша шейдеров не указана. Выберите её в разделе Настройки → Игра и пути.",
    "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.":
      "Аппаратное ускорение планирования GPU включено. Перезагрузите Windows, чтобы оно заработало.",
    "taverin.exe now runs on the High performance GPU.":
      "taverin.exe теперь работает на производительном GPU.",
    "Pagefile set to System Managed. Restart Windows to apply it.":
      "Файл подкачки теперь под управлением системы. Перезагрузите Windows, чтобы это заработало.",
    "The change was not made (administrator approval canceled or failed).":
      "Изменение не внесено (разрешение администратора отклонено или не получено).",
    "Windows refused the GPU preference.":
      "Windows отклонила настройку GPU.",
    "NVIDIA's shader heap was not raised (administrator approval declined or failed).":
      "Кучу шейдеров NVIDIA увеличить не удалось (разрешение администратора отклонено или не получено).",
  },
} satisfies BackendTables;
