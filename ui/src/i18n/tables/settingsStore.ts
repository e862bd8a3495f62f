// Texts of the settings store: the refusal when setting changes have no data folder to go to.
import type { TextTables } from '../texts.svelte';

export default {
  en: {
    'settings.error.no_data_dir': 'Configure Data Directory in Settings → Game & Paths to save settings.ini.',
  },
  fr: {
    'settings.error.no_data_dir': 'Choisissez le dossier de données dans Paramètres → Jeu et chemins pour enregistrer settings.ini.',
  },
  de: {
    'settings.error.no_data_dir': 'Lege unter Einstellungen → Spiel & Pfade den Datenordner fest, damit settings.ini gespeichert werden kann.',
  },
  es: {
    'settings.error.no_data_dir': 'Configura la carpeta de datos en Ajustes → Juego y rutas para guardar settings.ini.',
  },
  pt: {
    'settings.error.no_data_dir': 'Configure a pasta de dados em Configurações → Jogo e caminhos para salvar o settings.ini.',
  },
  ru: {
    'settings.error.no_data_dir': 'Укажите папку данных в разделе Настройки → Игра и пути, чтобы сохранить settings.ini.',
  },
} satisfies TextTables;
