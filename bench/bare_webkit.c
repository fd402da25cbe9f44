/* The yardstick for the host bench: a bare WebKitGTK window that serves the same front-end
 * build from memory through a custom scheme of its own, as the app does, with nothing else
 * (no toolkit wrapper, no bridge, no services). Prints "ran" on standard output once the
 * page's module scripts have run. With --automation (which WebKitWebDriver passes when it
 * starts a browser) WebDriver may drive the view, so it can be measured as the app is.
 *   bare-webkit DIST_DIR [--hardware-acceleration=never|on-demand|always|default] [--automation]
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* Filled by load_folder and main before the view loads, then only read by serve. Keys are paths
   with a leading slash, as the scheme request reports them. The table frees neither keys nor
   values, which live until exit. */
static GHashTable *files; /* "/path" -> GBytes */

/* Chooses the type by suffix alone, and module scripts need a script type such as text/javascript.
   Any other suffix, such as ".woff2" or ".map", falls to the generic binary type. */
static const char *content_type(const char *path) {
  if (g_str_has_suffix(path, ".html")) return "text/html";
  if (g_str_has_suffix(path, ".js")) return "text/javascript";
  if (g_str_has_suffix(path, ".css")) return "text/css";
  if (g_str_has_suffix(path, ".svg")) return "image/svg+xml";
  if (g_str_has_suffix(path, ".ttf")) return "font/ttf";
  return "application/octet-stream";
}

/* Walks the tree depth-first, building each key as rel + "/" + name, so starting from "" gives
   keys like "/index.html" and "/assets/app.js". A folder that cannot be opened is skipped
   silently. */
static void load_folder(const char *root, const char *rel) {
  char *dir_path = g_build_filename(root, rel, NULL);
  GDir *dir = g_dir_open(dir_path, 0, NULL);
  const char *name;
  while (dir && (name = g_dir_read_name(dir))) {
    char *child_rel = g_strconcat(rel, "/", name, NULL);
    char *child = g_build_filename(root, child_rel, NULL);
    if (g_file_test(child, G_FILE_TEST_IS_DIR)) {
      load_folder(root, child_rel);
    } else {
      gchar *data = NULL;
      gsize size = 0;
      /* On success the table takes ownership of data through g_bytes_new_take. A file that cannot
         be read is left out, and later requests for it get the page. */
      if (g_file_get_contents(child, &data, &size, NULL)) {
        if (strcmp(child_rel, "/index.html") == 0) {
          /* A module script after the bundle's: it runs once the page's scripts have. */
          char *at = strstr(data, "</head>");
          if (at) {
            *at = '\0';
            /* The NUL written over "<" makes data end just before "</head>", and at + 7 resumes
               right after that 7-character tag. So the head ends with the added script, then a
               fresh "</head>" and the rest of the page. */
            char *with = g_strconcat(data, "<script type=\"module\" src=\"/__beacon.js\"></script></head>", at + 7, NULL);
            g_free(data);
            data = with;
            /* Recounted because the page grew; strlen works since g_file_get_contents terminates
               its buffer. */
            size = strlen(with);
          }
        }
        g_hash_table_insert(files, g_strdup(child_rel), g_bytes_new_take(data, size));
      }
    }
    g_free(child);
    g_free(child_rel);
  }
  if (dir) g_dir_close(dir);
  g_free(dir_path);
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  /* An empty path or "/" means the page itself. */
  const char *key = path && *path && strcmp(path, "/") != 0 ? path : "/index.html";
  GBytes *bytes = g_hash_table_lookup(files, key);
  /* Any other unknown path is answered with the page too. key is reassigned so the content type
     follows the bytes actually sent: a request for "/settings" is answered as text/html. */
  if (!bytes) bytes = g_hash_table_lookup(files, key = "/index.html");
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, (gint64)g_bytes_get_size(bytes), content_type(key));
  g_object_unref(stream);
}

static void on_ran(WebKitUserContentManager *m, WebKitJavascriptResult *r, gpointer unused) {
  (void)m, (void)r, (void)unused;
  /* Flushed at once because standard output to a pipe is block-buffered, and a reader waiting for
     "ran" would otherwise see it only at exit. */
  puts("ran");
  fflush(stdout);
}

static GtkWidget *view;

static WebKitWebView *on_create_web_view(WebKitAutomationSession *session, gpointer unused) {
  (void)session, (void)unused;
  /* WebDriver asks for a view when a session starts. Returning the one already shown makes it
     drive the measured window instead of opening another. */
  return WEBKIT_WEB_VIEW(view);
}

static void on_automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer unused) {
  (void)context, (void)unused;
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const char *dist = NULL;
  gboolean automation = FALSE;
  /* Flags are matched anywhere in the list. The last argument not starting with "--" becomes the
     folder, and other "--" options are ignored here. */
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--automation") == 0) automation = TRUE;
    else if (!g_str_has_prefix(argv[i], "--")) dist = argv[i];
  }
  if (!dist) {
    fputs("usage: bare-webkit DIST_DIR [--hardware-acceleration=never|on-demand|always|default] [--automation]\n", stderr);
    return 2;
  }
  files = g_hash_table_new(g_str_hash, g_str_equal);
  load_folder(dist, "");
  static const char beacon[] = "webkit.messageHandlers.bench.postMessage('ran');";
  /* Added after loading, so it replaces any file of that name. The static key and data need no
     freeing, and the length leaves out the array's terminating NUL. */
  g_hash_table_insert(files, "/__beacon.js", g_bytes_new_static(beacon, sizeof beacon - 1));

  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  /* Secure makes pages on the scheme secure contexts. CORS-enabled lets module scripts, which are
     fetched in CORS mode, load from it. */
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
  }

  WebKitSettings *settings = webkit_settings_new();
  for (int i = 1; i < argc; i++) {
    /* For "--hardware-acceleration=never" this yields v = "never". A repeated flag is applied
       again, so the last one wins. */
    const char *v = g_str_has_prefix(argv[i], "--hardware-acceleration=") ? strchr(argv[i], '=') + 1 : NULL;
    /* Anything else ("default") leaves WebKit's own choice. */
    if (!v) continue;
    if (strcmp(v, "never") == 0)
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    else if (strcmp(v, "always") == 0)
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    else if (strcmp(v, "on-demand") == 0)
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  }
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_ran), NULL);
  /* is-controlled-by-automation is set at construction, which is why the view is built with
     g_object_new and its properties. */
  view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "user-content-manager", content,
                                 "web-context", context, "is-controlled-by-automation", automation, NULL));

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 920);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
