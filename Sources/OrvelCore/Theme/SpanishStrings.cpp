#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {

// The Spanish texts of the interface, as a strings file: the English text is the key.
// Format keys keep their placeholders in the translation.
std::string_view spanishStringsFile() {
    return R"strings(
/* Shared components */
"Go to %@" = "Ir a %@";
"Record" = "Grabar";
"Record the screen (Ctrl+Alt+Super+R)" = "Grabar la pantalla (Ctrl+Alt+Super+R)";
"Mark as Open" = "Marcar como pendiente";
"Mark as Done" = "Marcar como hecho";
"Done" = "Hecho";
"Open [task state]" = "Pendiente";
"Open" = "Abrir";
"More Languages" = "Más idiomas";

/* Audio player card */
"Audio only" = "Solo audio";
"Play" = "Reproducir";
"Pause" = "Pausa";
"Waveform" = "Forma de onda";

/* Recording sources and problems */
"Choose What to Record" = "Elige qué grabar";
"Displays" = "Pantallas";
"Windows" = "Ventanas";
"Display %d" = "Pantalla %d";
"Untitled window" = "Ventana sin título";
"No windows to record" = "No hay ventanas que grabar";
"Cancel" = "Cancelar";
"Record Display" = "Grabar pantalla";
"Record Window" = "Grabar ventana";
"Tovrin can’t record the screen" = "Tovrin no puede grabar la pantalla";
"Tovrin can’t use the microphone" = "Tovrin no puede usar el micrófono";
"No X11 display is reachable. Start Tovrin in a desktop session." = "No hay ninguna pantalla X11 disponible. Inicia Tovrin en una sesión de escritorio.";
"No microphone is reachable through PulseAudio." = "PulseAudio no ofrece ningún micrófono.";
"Fix…" = "Solucionar…";
"Ended when %@ closed" = "Terminó al cerrarse %@";
"Part of this recording is missing" = "Falta una parte de esta grabación";
"The recorded source went away at %@" = "La fuente grabada desapareció en %@";
"The picture stopped at %@" = "La imagen se detuvo en %@";
"The sound stopped at %@" = "El sonido se detuvo en %@";
"The capture stopped at %@" = "La captura se detuvo en %@";
"Recovered after a crash" = "Recuperada tras un cierre inesperado";

/* The tray and its menu */
"Tovrin" = "Tovrin";
"Record Screen" = "Grabar pantalla";
"Stop Recording" = "Detener grabación";
"Record App or Window…" = "Grabar app o ventana…";
"Record Audio Only" = "Grabar solo audio";
"Include Computer Audio" = "Incluir el audio del ordenador";
"Microphone" = "Micrófono";
"System Default (follows the desktop)" = "Predeterminado del sistema (sigue al escritorio)";
"Recordings…" = "Grabaciones…";
"Recent Recordings" = "Grabaciones recientes";
"Recent Dictations" = "Dictados recientes";
"Password field: not pasted" = "Campo de contraseña: no pegado";
"Show in File Manager" = "Mostrar en el gestor de archivos";
"Copy" = "Copiar";
"Show" = "Mostrar";
"Settings…" = "Ajustes…";
"Check for Updates…" = "Buscar actualizaciones…";
"Send Feedback…" = "Enviar comentarios…";
"Quit Tovrin" = "Salir de Tovrin";
"Recording %@" = "Grabando %@";
"Record Audio" = "Grabar audio";
"Dictate" = "Dictar";
"Hold %@, or press twice" = "Mantén %@ o pulsa dos veces";
"Audio" = "Audio";
"Computer audio" = "Audio del ordenador";
"No computer audio" = "Sin audio del ordenador";
"System Default" = "Predeterminado del sistema";
"Recent" = "Recientes";
"Copy Tasks" = "Copiar tareas";
"Copy Summary" = "Copiar resumen";
"Copy Transcript" = "Copiar transcripción";
"Copy Evidence" = "Copiar evidencias";
"Copy Video" = "Copiar vídeo";
"Redo Transcript and Summary…" = "Rehacer transcripción y resumen…";
"Try Again" = "Reintentar";
"%d open tasks" = "%d tareas abiertas";
"All tasks done" = "Todas las tareas hechas";
"Transcription failed" = "Falló la transcripción";
"Summarizing…" = "Resumiendo…";
"Yesterday" = "Ayer";
"Starts in %@" = "Empieza en %@";
"Record %@" = "Grabar %@";
"in %@" = "en %@";
"%@ recording" = "Grabación de %@";
"Open Tovrin" = "Abrir Tovrin";
"Team…" = "Equipo…";
"Turn On Dictation…" = "Activar el dictado…";
"Needs keyboard access" = "Necesita acceso al teclado";
"Restart to Update" = "Reiniciar para actualizar";
"Tovrin %@ is ready" = "Tovrin %@ está listo";
/* Dictation history and voice notes */
"My dictations" = "Mis dictados";
"No results for “%@”" = "Sin resultados para «%@»";
"History is off in Settings › Dictation" = "El historial está desactivado en Ajustes › Dictado";
"No dictations yet" = "Aún no hay dictados";
"Hold %@ to dictate into any app" = "Mantén %@ para dictar en cualquier app";
"Show more" = "Mostrar más";
"Show less" = "Mostrar menos";
"Copied" = "Copiado";
"Open Voice Note" = "Abrir nota de voz";
"Move to Trash" = "Mover a la papelera";
"Delete" = "Eliminar";
"Voice note" = "Nota de voz";
"Copy Text" = "Copiar texto";
"Copy Audio" = "Copiar audio";
"Dictated in %@" = "Dictado en %@";
"Back" = "Atrás";
"Back to Home" = "Volver al inicio";
"More" = "Más";
"More ways to record" = "Otras formas de grabar";
"Dictate: Hold %@…" = "Dictar: mantén %@…";

/* Team storage */
"Team Storage" = "Almacenamiento del equipo";
"S3 space" = "Espacio S3";
"Server" = "Servidor";
"Bucket" = "Bucket";
"Folder" = "Carpeta";
"Access key" = "Clave de acceso";
"Secret key" = "Clave secreta";
"You" = "Tú";
"Your name on the team" = "Tu nombre en el equipo";
"Upload all recordings" = "Subir todas las grabaciones";
"Including private ones" = "Incluidas las privadas";
"Keys are kept in your keyring" = "Las claves se guardan en tu llavero";
"Test" = "Probar";
"Testing…" = "Probando…";
"Save" = "Guardar";
"Connected. It can upload, list and delete in this bucket." = "Conectado. Puede subir, listar y borrar en este bucket.";
"Can’t connect: %@" = "No se puede conectar: %@";
"Couldn’t keep the keys in the keyring: %@" = "No se pudieron guardar las claves en el llavero: %@";
"Couldn’t save the settings: %@" = "No se pudieron guardar los ajustes: %@";
)strings";
}

} // namespace tovrin
