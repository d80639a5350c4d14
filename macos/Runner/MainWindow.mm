#import "MainWindow.h"

#import "GeneratedPluginRegistrant.h"
#import "TolvixViewController.h"

@implementation MainWindow

- (void)awakeFromNib
{
    TolvixViewController *engineViewController = [[TolvixViewController alloc] init];
    const NSRect windowFrame = self.frame;
    self.contentViewController = engineViewController;
    // Setting the content view controller sizes the window to the view: keep the interface
    // file's frame instead.
    [self setFrame:windowFrame display:YES];

    RegisterGeneratedPlugins(engineViewController);

    [super awakeFromNib];
}

@end
