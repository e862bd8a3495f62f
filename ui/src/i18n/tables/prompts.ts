// Texts of the prompts over the window: installing the launcher into a folder of its own, and
// the one-time question about shortcuts.
import type { TextTables } from '../texts.svelte';

export default {
  en: {
    'selfinstall.title': 'Where should Velmo live?',
    'selfinstall.body': "Velmo installs itself in {dir} so updates and shortcuts don't depend on your Downloads folder.",
    'selfinstall.drives': 'Drives',
    'selfinstall.free': '{size} free',
    'selfinstall.low_space': 'Only {size} free on this drive: Velmo needs a few hundred MB. You can still install.',
    'selfinstall.download':
      'The program of this version is downloaded from GitHub (from a mirror if that download fails) and checked against the SHA-256 published on GitHub before it is installed.',
    'selfinstall.fallback': 'Version {wanted} not found: installing the latest version, {latest}',
    'selfinstall.installing': 'Installing Velmo…',
    'selfinstall.later': 'Later',
    'selfinstall.choose': 'Choose another folder…',
    'selfinstall.install': 'Install',
    'selfinstall.pick': 'Where to install Velmo',
    'selfinstall.done': 'Velmo is installed in {dir}',
    'selfinstall.leftover.title': 'The old copy could not be removed',
    'selfinstall.leftover.body': 'Velmo now runs from its install folder. The old copy in {path} can be deleted by hand.',
    'selfinstall.zip.title': 'Extract the whole zip first',
    'selfinstall.zip.body':
      'Velmo is running from inside the zip. Extract the whole zip to a folder, then start {exe} from there.',
    'selfinstall.zip.close': 'Close Velmo',
    'shortcuts.ask.title': 'Shortcuts',
    'shortcuts.ask.body': 'Create a shortcut on the Desktop and in the Start menu?',
    'shortcuts.ask.yes': 'Yes',
    'shortcuts.ask.no': 'No',
    'shortcuts.ask.body.linux': 'Create a shortcut on the desktop and in the applications menu?',
  },
  fr: {
    'selfinstall.title': 'Où installer Velmo\u00a0?',
    'selfinstall.body':
      'Velmo s’installe dans {dir}, pour que les mises à jour et les raccourcis ne dépendent pas de votre dossier Téléchargements.',
    'selfinstall.drives': 'Lecteurs',
    'selfinstall.free': '{size} libres',
    'selfinstall.low_space':
      'Seulement {size} libres sur ce lecteur\u00a0: Velmo a besoin de quelques centaines de Mo. Vous pouvez tout de même installer.',
    'selfinstall.download':
      'Le programme de cette version est téléchargé depuis GitHub (depuis un miroir si ce téléchargement échoue) et vérifié avec le SHA-256 publié sur GitHub avant d’être installé.',
    'selfinstall.fallback': 'Version {wanted} introuvable\u00a0: installation de la dernière version, {latest}',
    'selfinstall.installing': 'Installation de Velmo…',
    'selfinstall.later': 'Plus tard',
    'selfinstall.choose': 'Choisir un autre dossier…',
    'selfinstall.install': 'Installer',
    'selfinstall.pick': 'Où installer Velmo',
    'selfinstall.done': 'Velmo est installé dans {dir}',
    'selfinstall.leftover.title': 'L’ancienne copie n’a pas pu être supprimée',
    'selfinstall.leftover.body':
      'Velmo fonctionne maintenant depuis son dossier d’installation. L’ancienne copie dans {path} peut être supprimée à la main.',
    'selfinstall.zip.title': 'Extrayez d’abord tout le zip',
    'selfinstall.zip.body':
      'Velmo s’exécute depuis l’intérieur du zip. Extrayez tout le zip dans un dossier, puis lancez {exe} depuis celui-ci.',
    'selfinstall.zip.close': 'Fermer Velmo',
    'shortcuts.ask.title': 'Raccourcis',
    'shortcuts.ask.body': 'Créer un raccourci sur le Bureau et dans le menu Démarrer\u00a0?',
    'shortcuts.ask.yes': 'Oui',
    'shortcuts.ask.no': 'Non',
    'shortcuts.ask.body.linux': 'Créer un raccourci sur le bureau et dans le menu des applications ?',
  },
  de: {
    'selfinstall.title': 'Wo soll Velmo wohnen?',
    'selfinstall.body':
      'Velmo installiert sich in {dir}, damit Updates und Verknüpfungen nicht von deinem Download-Ordner abhängen.',
    'selfinstall.drives': 'Laufwerke',
    'selfinstall.free': '{size} frei',
    'selfinstall.low_space':
      'Nur {size} frei auf diesem Laufwerk: Velmo braucht einige hundert MB. Du kannst trotzdem installieren.',
    'selfinstall.download':
      'Das Programm dieser Version wird von GitHub heruntergeladen (von einem Spiegelserver, falls das fehlschlägt) und vor der Installation mit dem auf GitHub veröffentlichten SHA-256 geprüft.',
    'selfinstall.fallback': 'Version {wanted} nicht gefunden: die neueste Version {latest} wird installiert',
    'selfinstall.installing': 'Velmo wird installiert…',
    'selfinstall.later': 'Später',
    'selfinstall.choose': 'Anderen Ordner wählen…',
    'selfinstall.install': 'Installieren',
    'selfinstall.pick': 'Wohin soll Velmo installiert werden?',
    'selfinstall.done': 'Velmo ist in {dir} installiert',
    'selfinstall.leftover.title': 'Die alte Kopie konnte nicht entfernt werden',
    'selfinstall.leftover.body':
      'Velmo läuft jetzt aus seinem Installationsordner. Die alte Kopie in {path} kannst du von Hand löschen.',
    'selfinstall.zip.title': 'Entpacke zuerst das ganze Zip',
    'selfinstall.zip.body':
      'Velmo läuft aus dem Inneren des Zips. Entpacke das ganze Zip in einen Ordner und starte {exe} von dort.',
    'selfinstall.zip.close': 'Velmo schließen',
    'shortcuts.ask.title': 'Verknüpfungen',
    'shortcuts.ask.body': 'Eine Verknüpfung auf dem Desktop und im Startmenü anlegen?',
    'shortcuts.ask.yes': 'Ja',
    'shortcuts.ask.no': 'Nein',
    'shortcuts.ask.body.linux': 'Eine Verknüpfung auf dem Schreibtisch und im Anwendungsmenü anlegen?',
  },
  es: {
    'selfinstall.title': '¿Dónde debe vivir Velmo?',
    'selfinstall.body':
      'Velmo se instala en {dir} para que las actualizaciones y los accesos directos no dependan de tu carpeta de Descargas.',
    'selfinstall.drives': 'Unidades',
    'selfinstall.free': '{size} libres',
    'selfinstall.low_space':
      'Solo {size} libres en esta unidad: Velmo necesita unos cientos de MB. Aun así puedes instalar.',
    'selfinstall.download':
      'El programa de esta versión se descarga de GitHub (de un espejo si esa descarga falla) y se comprueba con el SHA-256 publicado en GitHub antes de instalarlo.',
    'selfinstall.fallback': 'No se encontró la versión {wanted}: se instala la más reciente, {latest}',
    'selfinstall.installing': 'Instalando Velmo…',
    'selfinstall.later': 'Más tarde',
    'selfinstall.choose': 'Elegir otra carpeta…',
    'selfinstall.install': 'Instalar',
    'selfinstall.pick': 'Dónde instalar Velmo',
    'selfinstall.done': 'Velmo está instalado en {dir}',
    'selfinstall.leftover.title': 'No se pudo quitar la copia antigua',
    'selfinstall.leftover.body':
      'Velmo ya se ejecuta desde su carpeta de instalación. La copia antigua en {path} se puede borrar a mano.',
    'selfinstall.zip.title': 'Primero extrae todo el zip',
    'selfinstall.zip.body':
      'Velmo se está ejecutando desde dentro del zip. Extrae todo el zip en una carpeta y luego inicia {exe} desde allí.',
    'selfinstall.zip.close': 'Cerrar Velmo',
    'shortcuts.ask.title': 'Accesos directos',
    'shortcuts.ask.body': '¿Crear un acceso directo en el Escritorio y en el menú Inicio?',
    'shortcuts.ask.yes': 'Sí',
    'shortcuts.ask.no': 'No',
    'shortcuts.ask.body.linux': '¿Crear un acceso directo en el escritorio y en el menú de aplicaciones?',
  },
  pt: {
    'selfinstall.title': 'Onde o Velmo deve ficar?',
    'selfinstall.body':
      'O Velmo se instala em {dir} para que as atualizações e os atalhos não dependam da sua pasta Downloads.',
    'selfinstall.drives': 'Unidades',
    'selfinstall.free': '{size} livres',
    'selfinstall.low_space':
      'Só {size} livres nesta unidade: o Velmo precisa de algumas centenas de MB. Você ainda pode instalar.',
    'selfinstall.download':
      'O programa desta versão é baixado do GitHub (de um espelho se esse download falhar) e verificado com o SHA-256 publicado no GitHub antes de ser instalado.',
    'selfinstall.fallback': 'Versão {wanted} não encontrada: instalando a versão mais recente, {latest}',
    'selfinstall.installing': 'Instalando o Velmo…',
    'selfinstall.later': 'Mais tarde',
    'selfinstall.choose': 'Escolher outra pasta…',
    'selfinstall.install': 'Instalar',
    'selfinstall.pick': 'Onde instalar o Velmo',
    'selfinstall.done': 'O Velmo está instalado em {dir}',
    'selfinstall.leftover.title': 'A cópia antiga não pôde ser removida',
    'selfinstall.leftover.body':
      'O Velmo agora roda da pasta de instalação. A cópia antiga em {path} pode ser apagada à mão.',
    'selfinstall.zip.title': 'Extraia o zip inteiro primeiro',
    'selfinstall.zip.body':
      'O Velmo está rodando de dentro do zip. Extraia o zip inteiro para uma pasta e depois inicie o {exe} de lá.',
    'selfinstall.zip.close': 'Fechar o Velmo',
    'shortcuts.ask.title': 'Atalhos',
    'shortcuts.ask.body': 'Criar um atalho na Área de Trabalho e no menu Iniciar?',
    'shortcuts.ask.yes': 'Sim',
    'shortcuts.ask.no': 'Não',
    'shortcuts.ask.body.linux': 'Criar um atalho na área de trabalho e no menu de aplicativos?',
  },
  ru: {
    'selfinstall.title': 'Куда установить Velmo?',
    'selfinstall.body':
      'Velmo устанавливается в {dir}, чтобы обновления и ярлыки не зависели от папки «Загрузки».',
    'selfinstall.drives': 'Диски',
    'selfinstall.free': 'Свободно: {size}',
    'selfinstall.low_space':
      'На этом диске свободно всего {size}: Velmo нужно несколько сотен МБ. Установить всё равно можно.',
    'selfinstall.download':
      'Программа этой версии загружается с GitHub (с зеркала, если загрузка не удалась) и перед установкой сверяется с SHA-256, опубликованным на GitHub.',
    'selfinstall.fallback': 'Версия {wanted} не найдена: устанавливается последняя версия, {latest}',
    'selfinstall.installing': 'Установка Velmo…',
    'selfinstall.later': 'Позже',
    'selfinstall.choose': 'Выбрать другую папку…',
    'selfinstall.install': 'Установить',
    'selfinstall.pick': 'Куда установить Velmo',
    'selfinstall.done': 'Velmo установлен в {dir}',
    'selfinstall.leftover.title': 'Не удалось удалить старую копию',
    'selfinstall.leftover.body':
      'Теперь Velmo запускается из папки установки. Старую копию в {path} можно удалить вручную.',
    'selfinstall.zip.title': 'Сначала распакуйте весь zip',
    'selfinstall.zip.body':
      'Velmo запущен прямо из zip-архива. Распакуйте весь архив в папку и запустите {exe} оттуда.',
    'selfinstall.zip.close': 'Закрыть Velmo',
    'shortcuts.ask.title': 'Ярлыки',
    'shortcuts.ask.body': 'Создать ярлык на рабочем столе и в меню «Пуск»?',
    'shortcuts.ask.yes': 'Да',
    'shortcuts.ask.no': 'Нет',
    'shortcuts.ask.body.linux': 'Создать ярлык на рабочем столе и в меню приложений?',
  },
} satisfies TextTables;
